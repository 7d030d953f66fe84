// Line speeds of a Linux tty given as plain numbers, beyond the B-constants of termios.
#pragma once

// Sets both speeds of the tty `fd` to `hiz` bits per second as an arbitrary rate; returns 0
// or the errno of the refusal. Touches nothing else of the line settings.
int seriHizYaz(int fd, unsigned hiz);
// Puts the output speed that the tty `fd` now reports, in bits per second, into `hiz`;
// returns 0 or the errno of the failure.
int seriHizOku(int fd, unsigned& hiz);
