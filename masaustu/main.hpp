// Entry point and run modes.
#pragma once

#include <string>
#include <vector>

// Runs the launcher with its UTF-8 arguments (program name first); returns the exit code.
int girisNoktasi(const std::vector<std::string>& argumanlar);
