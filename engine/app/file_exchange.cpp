/*
 * Keeps one global pointer per platform service, null until its setter runs.
 */
#include "engine/app/file_exchange.h"

#include "engine/app/install_offer.h"

namespace eng {

namespace {
FileExchange* g_exchange = nullptr;
InstallOffer* g_install = nullptr;
}  // namespace

FileExchange* fileExchange() { return g_exchange; }
// Pass null before destroying the object, or fileExchange() keeps returning a dangling pointer.
void setFileExchange(FileExchange* f) { g_exchange = f; }
InstallOffer* installOffer() { return g_install; }
void setInstallOffer(InstallOffer* o) { g_install = o; }

}  // namespace eng
