// The maker's update service; this build has no update client yet, so the check does
// nothing.
#include "guncelle.hpp"

void arkaPlanGuncellemeDenetimi() {}
