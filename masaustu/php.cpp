// The local PHP server controller. Until the server lands every start fails honestly.
#include "php.hpp"

#include "platform.hpp"

Hata Sunucu::baslat(bool, std::string& adres) {
  adres.clear();
  return Hata("Yerel sunucu bu yapıda henüz yok.");
}
bool Sunucu::calisiyor() { return false; }
void Sunucu::durdur() {}
nlohmann::json Sunucu::cli(const std::string&, const nlohmann::json&) {
  return {{"ok", false}, {"mesaj", "Uygulama komutları bu yapıda henüz yok."}};
}

Sunucu& sunucu() {
  static Sunucu s;
  return s;
}

bool bilesenHazirMi() { return !phpYolu().empty(); }
