// Entry point; the full command line comes next.
int main() { return 0; }
