// Where each edition finds the PHP executable.
#pragma once

#include <string>

// Returns the PHP executable that exists first among the edition's candidates, or "":
// php\php.exe in the data folder, then in the program folder (Windows); php/php in the data
// folder, then in the program folder, then `php` on PATH (Linux).
std::string phpYolu();
