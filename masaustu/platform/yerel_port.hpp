// Local ports: whether a loopback port can be listened on, a port the system chooses, a
// connection test, whose listener a port has, and sockets kept from children.
#pragma once

#include <chrono>
#include <cstdint>

// Returns true when a TCP listener on 127.0.0.1:port can be had (closed again at once).
bool portDinlenebilir(int port);
// Returns the port that the system assigns to a listener on 127.0.0.1:0, or 0.
int sistemPortu();
// Returns true when a TCP connection to 127.0.0.1:port succeeds within `sure`.
bool tcpBaglan(int port, std::chrono::milliseconds sure);
// Returns false only when a listener on the port is seen and the process `pid` holds none of
// it (another program answers there); true when it does, or when that cannot be told.
bool portunDinleyicisi(int port, long long pid);
// Returns true while a connection to the listener on 127.0.0.1:port is open (a request
// being served); Linux: from the kernel's table, Windows: never (nothing asks there).
bool portaBaglantiVar(int port);
// Keeps a socket (a file descriptor, or a SOCKET on Windows) from being inherited by child
// processes started later, so that closing it really closes it.
void devralinmaz(std::uintptr_t soket);
