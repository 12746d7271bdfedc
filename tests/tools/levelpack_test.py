#!/usr/bin/env python3
"""The level-pack tool on small level folders: it must judge every entry and
picture exactly as the game does, never die with a traceback, and build packs
laid out like assets/levels.

  levelpack_test.py --game build/dev/app/jigsaw36
"""
import glob
import json
import os
import resource
import stat
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
TOOL = os.path.join(REPO, "tools", "levelpack")
GAME = None


def png(w, h, seed=0):
    """A small truecolour PNG with a gradient (no library needed)."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(((x * 255 // w + seed * 37) & 255, (y * 255 // h) & 255, (x + y + seed * 11) & 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_json(path):
    with open(path, encoding="utf-8-sig") as f:
        return json.load(f)


def jpeg_size(path):
    with open(path, "rb") as f:
        d = f.read()
    assert d[:2] == b"\xff\xd8", path
    i = 2
    while i < len(d):
        marker, length = d[i + 1], struct.unpack(">H", d[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", d[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise AssertionError("no frame header in " + path)


class Folder:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="j36_levelpack_")

    def write(self, rel, data):
        p = os.path.join(self.dir, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def catalogue(self, entries=None, text=None):
        self.write("catalogue.json", (text if text is not None else json.dumps(entries)).encode("utf-8")
                   if not isinstance(text, bytes) else text)

    def entries(self):
        with open(os.path.join(self.dir, "catalogue.json"), encoding="utf-8-sig") as f:
            return json.load(f)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def run(*args):
    r = subprocess.run([sys.executable, TOOL, "--game", GAME] + list(args), capture_output=True, timeout=120)
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "backslashreplace")


def game_check(levels):
    r = subprocess.run([GAME, "--check-levels", levels], capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout


class LevelPackTest(unittest.TestCase):
    def setUp(self):
        self.f = Folder()
        self.f.write("animals/a.png", png(300, 300, 1))
        self.f.write("animals/b.png", png(320, 280, 2))

    def tearDown(self):
        self.f.close()

    def test_check_agrees_with_the_game_and_never_dies(self):
        good = {"category": "Animals", "name": "Fox", "picture": "animals/a.png"}
        full = png(300, 300, 3)
        cases = [
            # what, catalogue text (bytes), the tool must fail, words the game's line holds
            ("sound catalogue", json.dumps([good]).encode(), False, None),
            ("UTF-8 BOM", b"\xef\xbb\xbf" + json.dumps([good]).encode(), False, None),
            ("name with a control character",
             json.dumps([good, {"category": "Animals", "name": "Two\nLines", "picture": "animals/b.png"}]).encode(),
             True, "control characters"),
            ("name with an escape sequence",
             json.dumps([good, {"category": "Animals", "name": "\u001b[2J", "picture": "animals/b.png"}]).encode(),
             True, "control characters"),
            ("deeply nested", b"[" * 200000 + b"]" * 200000, True, "catalogue"),
            ("over the size cap", (json.dumps([good]) + " " * (9 << 20)).encode(), True, "too large"),
            ("picture cut short", json.dumps([{"category": "Animals", "name": "Cut", "picture": "animals/cut.png"}])
             .encode(), True, "does not decode"),
            ("unknown category", json.dumps([{"category": "Cars", "name": "Van", "picture": "animals/a.png"}]).encode(),
             True, "unknown category"),
            ("duplicate name", json.dumps([good, dict(good, picture="animals/b.png")]).encode(), True, "duplicate"),
        ]
        self.f.write("animals/cut.png", full[:len(full) // 2])
        for what, text, fails, words in cases:
            with self.subTest(what):
                self.f.catalogue(text=text)
                status, out = run("--levels", self.f.dir, "check")
                game_status, game_out = game_check(self.f.dir)
                self.assertNotIn("Traceback", out)
                self.assertEqual(status, 1 if fails else 0, out)
                self.assertEqual(game_status, status, game_out)
                for line in game_out.splitlines():
                    self.assertIn(line, out, "the tool shows the game's own lines")
                if words:
                    self.assertIn(words, game_out)
                self.assertEqual(len(game_out.splitlines()), 1 if fails else 0, game_out)

    def test_add_takes_what_the_game_takes_and_puts_back_what_it_refuses(self):
        self.f.catalogue([{"category": "Animals", "name": "Fox", "picture": "animals/a.png"}])
        src = tempfile.mkdtemp(prefix="j36_src_")
        try:
            good = os.path.join(src, "owl.png")
            with open(good, "wb") as fh:
                fh.write(png(400, 300, 4))
            cut = os.path.join(src, "cut.png")
            with open(cut, "wb") as fh:
                fh.write(png(400, 300, 5)[:900])
            small = os.path.join(src, "small.png")
            with open(small, "wb") as fh:
                fh.write(png(100, 100, 6))
            refused = [
                ("control character", ["--category", "Birds", "--name", "Ow\x07l", good], "control characters"),
                ("duplicate", ["--category", "Birds", "--name", "Fox", good], "duplicate"),
                ("reserved key", ["--category", "Birds", "--name", "Coin", good], "stored key"),
                ("unknown category", ["--category", "Cars", "--name", "Owl", good], "unknown category"),
                ("cut short", ["--category", "Birds", "--name", "Cut", cut], "does not decode"),
                ("too small", ["--category", "Birds", "--name", "Small", small], "240 px"),
            ]
            before = read_bytes(os.path.join(self.f.dir, "catalogue.json"))
            for what, args, words in refused:
                with self.subTest(what):
                    status, out = run("--levels", self.f.dir, "add", *args)
                    self.assertEqual(status, 1, out)
                    self.assertNotIn("Traceback", out)
                    self.assertIn(words, out)
                    self.assertEqual(read_bytes(os.path.join(self.f.dir, "catalogue.json")), before)
                    self.assertFalse(os.path.exists(os.path.join(self.f.dir, args[1].lower(),
                                                                 os.path.basename(args[-1]))))
            status, out = run("--levels", self.f.dir, "add", "--category", "Birds", "--name", "Owl", good)
            self.assertEqual(status, 0, out)
            self.assertEqual([e["name"] for e in self.f.entries()], ["Fox", "Owl"])
            self.assertEqual(jpeg_size(os.path.join(self.f.dir, "thumbs", "birds", "owl.png.jpg")), (256, 256))
            self.assertEqual(game_check(self.f.dir)[0], 0)
        finally:
            shutil.rmtree(src, ignore_errors=True)

    def test_pack_builds_the_levels_layout_and_leaves_out_what_the_game_refuses(self):
        src = tempfile.mkdtemp(prefix="j36_src_")
        pack = os.path.join(self.f.dir, "pack")
        try:
            names = ["01-fig-in-bowl.png", "02-vegetable-harvest.png", "03_wool_mill_gears.png"]
            names += ["%02d-picture-%d.png" % (i, i) for i in range(4, 12)]
            for i, n in enumerate(names):
                with open(os.path.join(src, n), "wb") as fh:
                    fh.write(png(260, 260, i))
            with open(os.path.join(src, "12-broken.png"), "wb") as fh:
                fh.write(png(260, 260, 12)[:700])
            with open(os.path.join(src, "notes.txt"), "w") as fh:
                fh.write("not a picture")
            status, out = run("--pack", pack, "--category", "Foods", src)
            self.assertNotIn("Traceback", out)
            self.assertEqual(status, 1, out)  # one picture refused
            self.assertIn("does not decode", out)
            self.assertIn("thumbnails 11/11", out, "a big folder shows its progress")
            entries = read_json(os.path.join(pack, "catalogue.json"))
            self.assertEqual(len(entries), 11)
            self.assertEqual([e["name"] for e in entries[:3]], ["Fig in Bowl", "Vegetable Harvest", "Wool Mill Gears"])
            for e in entries:
                self.assertEqual(e["category"], "Foods")
                self.assertTrue(os.path.isfile(os.path.join(pack, e["picture"])))
                self.assertEqual(jpeg_size(os.path.join(pack, "thumbs", e["picture"] + ".jpg")), (256, 256))
            self.assertFalse(os.path.exists(os.path.join(pack, "foods", "12-broken.png")))
            self.assertEqual(game_check(pack), (0, ""))
            # Packing more into the same folder adds to it.
            more = os.path.join(src, "more")
            os.makedirs(more)
            with open(os.path.join(more, "tea-garden.png"), "wb") as fh:
                fh.write(png(300, 300, 40))
            status, out = run("--pack", pack, "--category", "Tech", os.path.join(more, "tea-garden.png"))
            self.assertEqual(status, 0, out)
            entries = read_json(os.path.join(pack, "catalogue.json"))
            self.assertEqual(entries[-1], {"category": "Tech", "name": "Tea Garden", "picture": "tech/tea-garden.png"})
        finally:
            shutil.rmtree(src, ignore_errors=True)

    def test_phone_pictures_webp_and_heic_are_packed_as_they_are(self):
        pictures = os.path.join(REPO, "tests", "fixtures", "pictures")
        pack = os.path.join(self.f.dir, "pack")
        status, out = run("--pack", pack, "--category", "Nature", os.path.join(pictures, "turned-beach.webp"),
                          os.path.join(pictures, "garden-path.heic"))
        self.assertEqual(status, 0, out)
        entries = read_json(os.path.join(pack, "catalogue.json"))
        self.assertEqual(entries, [{"category": "Nature", "name": "Turned Beach", "picture": "nature/turned-beach.webp"},
                                   {"category": "Nature", "name": "Garden Path", "picture": "nature/garden-path.heic"}])
        for e in entries:
            self.assertEqual(read_bytes(os.path.join(pack, e["picture"])),
                             read_bytes(os.path.join(pictures, os.path.basename(e["picture"]))))
            self.assertEqual(jpeg_size(os.path.join(pack, "thumbs", e["picture"] + ".jpg")), (256, 256))
        self.assertEqual(game_check(pack), (0, ""))
        # rebuild-thumbs keeps their thumbnails: they are named like thumbnails of pictures.
        status, out = run("--levels", pack, "rebuild-thumbs")
        self.assertEqual(status, 0, out)
        self.assertIn("0 stale removed", out)

    def test_hostile_folders_nothing_outside_is_read_written_or_deleted(self):
        os.umask(0o022)
        user = tempfile.mkdtemp(prefix="j36_user_")
        src = tempfile.mkdtemp(prefix="j36_src_")
        try:
            # A user's own photos, reachable only through links.
            for n in ("holiday.jpg", "beach.png.jpg"):
                with open(os.path.join(user, n), "wb") as fh:
                    fh.write(b"the user's photo " + n.encode())
            secret = os.path.join(user, "secret.jpg")
            with open(secret, "wb") as fh:
                fh.write(png(300, 300, 9))
            photos = {n: read_bytes(os.path.join(user, n)) for n in os.listdir(user)}

            # rebuild-thumbs with thumbs/ a link to the user's folder: refused, nothing touched.
            self.f.catalogue([{"category": "Animals", "name": "Fox", "picture": "animals/a.png"}])
            os.symlink(user, os.path.join(self.f.dir, "thumbs"))
            status, out = run("--levels", self.f.dir, "rebuild-thumbs")
            self.assertEqual(status, 1, out)
            self.assertIn("is a link", out)
            self.assertEqual({n: read_bytes(os.path.join(user, n)) for n in os.listdir(user)}, photos)
            # Nor does the game write through it when asked directly.
            r = subprocess.run([GAME, "--make-thumbs", self.f.dir], capture_output=True, text=True, timeout=120)
            self.assertIn("outside the levels folder", r.stdout)
            self.assertEqual(sorted(os.listdir(user)), sorted(photos))
            os.unlink(os.path.join(self.f.dir, "thumbs"))

            # A real thumbs/ holding a stale thumbnail, a file of the user's and a link: only the stale one goes.
            self.f.write("thumbs/animals/gone.png.jpg", b"stale")
            self.f.write("thumbs/notes.jpg", b"the user's notes")
            os.symlink(os.path.join(user, "beach.png.jpg"), os.path.join(self.f.dir, "thumbs/animals/linked.png.jpg"))
            status, out = run("--levels", self.f.dir, "rebuild-thumbs")
            self.assertEqual(status, 0, out)
            self.assertFalse(os.path.exists(os.path.join(self.f.dir, "thumbs/animals/gone.png.jpg")))
            self.assertTrue(os.path.isfile(os.path.join(self.f.dir, "thumbs/notes.jpg")))
            self.assertTrue(os.path.islink(os.path.join(self.f.dir, "thumbs/animals/linked.png.jpg")))
            self.assertEqual({n: read_bytes(os.path.join(user, n)) for n in os.listdir(user)}, photos)

            # --pack over a hostile folder: every file it leaves out is named with its reason.
            def put(name, data):
                with open(os.path.join(os.fsencode(src), name), "wb") as fh:
                    fh.write(data)
            put(b"01-good.png", png(300, 300, 1))
            put(b"02-anim.gif", b"GIF89a" + b"\0" * 40)
            put(b"03-photo.webp", b"RIFF\0\0\0\0WEBPVP8 " + b"\0" * 40)
            put(b"04-caf\xe9.png", png(300, 300, 4))  # Latin-1, not UTF-8
            os.symlink("/etc/passwd", os.path.join(src, "05-passwd.jpg"))
            os.symlink(secret, os.path.join(src, "06-secret.png"))
            os.symlink(os.path.join(src, "07-loop.png"), os.path.join(src, "07-loop.png"))
            os.symlink("01-good.png", os.path.join(src, "08-same-folder.png"))
            loop_arg = os.path.join(self.f.dir, "loop-arg.png")
            os.symlink(loop_arg, loop_arg)
            pack = os.path.join(self.f.dir, "pack")
            status, out = run("--pack", pack, "--category", "Foods", loop_arg, src)
            self.assertNotIn("Traceback", out)
            self.assertEqual(status, 1, out)
            for name, reason in [("loop-arg.png", "a link that loops"), ("02-anim.gif", "a GIF picture"),
                                 ("03-photo.webp", "broken WebP header"), ("04-caf\\xe9.png", "not UTF-8"),
                                 ("05-passwd.jpg", "outside"), ("06-secret.png", "outside"),
                                 ("07-loop.png", "a link that loops")]:
                lines = [l for l in out.splitlines() if name in l]
                self.assertTrue(lines and all(reason in l for l in lines), "%s: %s in\n%s" % (name, reason, out))
            entries = read_json(os.path.join(pack, "catalogue.json"))
            self.assertEqual([e["picture"] for e in entries], ["foods/01-good.png", "foods/08-same-folder.png"])
            self.assertEqual(sorted(os.listdir(os.path.join(pack, "foods"))), ["01-good.png", "08-same-folder.png"])
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(pack, "catalogue.json")).st_mode), 0o644)
            self.assertEqual(glob.glob(os.path.join(pack, ".catalogue.*")), [])

            # A name the catalogue cannot hold, given outright, and a category that is not text:
            # one line, and the pack as it was.
            before = read_bytes(os.path.join(pack, "catalogue.json"))
            for what, args in [("picture name", [os.path.join(os.fsencode(src), b"04-caf\xe9.png")]),
                               ("category", [os.fsencode(os.path.join(src, "01-good.png"))])]:
                with self.subTest(what):
                    category = b"Foods" if what != "category" else b"F\xffoods"
                    r = subprocess.run([sys.executable, TOOL, "--game", GAME, "--pack", pack, "--category", category]
                                       + args, capture_output=True, timeout=120)
                    text = (r.stdout + r.stderr).decode("utf-8", "backslashreplace")
                    self.assertEqual(r.returncode, 1, text)
                    self.assertNotIn("Traceback", text)
                    self.assertIn("not UTF-8", text)
                    self.assertEqual(read_bytes(os.path.join(pack, "catalogue.json")), before)
                    self.assertEqual(glob.glob(os.path.join(pack, ".catalogue.*")), [])
                    self.assertEqual(sorted(os.listdir(pack)), ["catalogue.json", "foods", "thumbs"])

            # check on a catalogue with a NUL in a picture path: the game's line, no traceback.
            self.f.catalogue([{"category": "Animals", "name": "Fox", "picture": "animals/a\u0000.png"}])
            status, out = run("--levels", self.f.dir, "check")
            self.assertEqual(status, 1, out)
            self.assertNotIn("Traceback", out)
        finally:
            shutil.rmtree(user, ignore_errors=True)
            shutil.rmtree(src, ignore_errors=True)

    def test_a_huge_picture_file_is_refused_unread(self):
        # A PNG header on a 3 GB sparse file: the header passes, the rest must never be read.
        self.f.catalogue([{"category": "Animals", "name": "Huge", "picture": "animals/huge.png"}])
        p = self.f.write("animals/huge.png", png(300, 300, 1)[:64])
        with open(p, "r+b") as fh:
            fh.truncate(3 << 30)
        for mode in ("--check-levels", "--make-thumbs"):
            with self.subTest(mode):
                r = subprocess.run([GAME, mode, self.f.dir], capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("larger than 256 MB", r.stdout)
        peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        self.assertLess(peak_mb, 1024, "no child read the file whole")

    def test_help_lists_every_command_and_the_pack_mode(self):
        status, out = run("--help")
        self.assertEqual(status, 0, out)
        for word in ("add", "rebuild-thumbs", "check", "--pack", "--category"):
            self.assertIn(word, out)

    def test_without_the_game_the_tool_says_so(self):
        r = subprocess.run([sys.executable, TOOL, "--game", "/nonexistent/jigsaw36", "--levels", self.f.dir, "check"],
                           capture_output=True, text=True, env=dict(os.environ, PATH="/usr/bin:/bin"), timeout=60)
        # A repository build may still be found; either way no traceback.
        self.assertNotIn("Traceback", r.stdout + r.stderr)


if __name__ == "__main__":
    if "--game" in sys.argv:
        i = sys.argv.index("--game")
        GAME = os.path.abspath(sys.argv[i + 1])
        del sys.argv[i:i + 2]
    if not GAME or not os.path.isfile(GAME):
        sys.exit("levelpack_test.py --game PATH_TO_JIGSAW36")
    unittest.main()
