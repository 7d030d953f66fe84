// The maker's update service.
#pragma once

// Runs the background update check of a local start (20 s after it); meant for a task of
// its own.
void arkaPlanGuncellemeDenetimi();
