// Environment variables of the process, below files and processes, which both read them.
#pragma once

#include <optional>
#include <string>

// Returns the environment variable as UTF-8, or nullopt when it is not set.
std::optional<std::string> ortamDegiskeni(const char* ad);
// Sets (or with nullopt removes) an environment variable of this process.
void ortamAyarla(const char* ad, const std::optional<std::string>& deger);
