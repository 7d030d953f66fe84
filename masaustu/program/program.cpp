// The process's entry: hands the command line to the launcher.
#include "program/main.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) { return girisNoktasi(komutSatiri(argc, argv)); }
