// The Windows edition's started process as a `Surec`, for platform files that create
// processes themselves.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/surec.hpp"

// Takes over `surec` (a process handle from CreateProcessW) as a `Surec`: waiting, the exit
// code, and ending with exit code 1, as TerminateProcess leaves it.
std::shared_ptr<Surec> windowsSureci(HANDLE surec, DWORD kimlik);
