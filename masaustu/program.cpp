// The process's entry: hands the command line to the launcher.
#include "main.hpp"
#include "platform.hpp"

int main(int argc, char** argv) { return girisNoktasi(komutSatiri(argc, argv)); }
