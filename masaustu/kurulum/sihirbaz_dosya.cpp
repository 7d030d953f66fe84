// The setup screen's file helpers: opening a chosen file safely, the database copy through the
// atomic writer, backup names, the removal of half-made copies, and the newest log's last lines.
#include "kurulum/sihirbaz_dosya.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dosya.hpp"
#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "cekirdek/urun.hpp"

namespace fs = std::filesystem;

// Opens `yol` for reading; the error holds the reason alone. A folder is refused (on Linux it
// would open and then fail to read).
Hata okumaIcinAc(const std::string& yol, std::ifstream& f) {
  std::error_code ec;
  const fs::file_status tur = fs::status(fsYol(yol), ec);
  if (fs::is_directory(tur)) return Hata(hataNoMetni(EISDIR));
  // A pipe or a device would block the read (and the screen's request) without end.
  if (fs::exists(tur) && !fs::is_regular_file(tur)) return Hata("normal bir dosya değil");
  errno = 0;
  f.open(fsYol(yol), std::ios::binary);
  if (!f.is_open()) return Hata(hataNoMetni(errno));
  return {};
}

// Returns true when both files can be read and hold the same bytes.
bool ayniIcerik(const std::string& a, const std::string& b) {
  std::ifstream fa(fsYol(a), std::ios::binary), fb(fsYol(b), std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ta(64 * 1024), tb(64 * 1024);
  for (;;) {
    fa.read(ta.data(), static_cast<std::streamsize>(ta.size()));
    fb.read(tb.data(), static_cast<std::streamsize>(tb.size()));
    const std::streamsize n = fa.gcount();
    if (fa.bad() || fb.bad() || n != fb.gcount()) return false;
    if (!std::equal(ta.begin(), ta.begin() + n, tb.begin())) return false;
    if (n < static_cast<std::streamsize>(ta.size())) return fa.eof() && fb.eof();
  }
}

std::string dosyaZamanDamgasi() {
  const YerelZaman z = yerelZaman();
  char s[32];
  std::snprintf(s, sizeof s, "%04d%02d%02d-%02d%02d%02d", z.Yil, z.Ay, z.Gun, z.Saat, z.Dakika,
                z.Saniye);
  return s;
}

// A backup's path in `klasor`: `onek`, the time stamp and ".sqlite"; a second backup within the
// same second gets "-2", "-3" … so that it never replaces the one before.
std::string yedekYolu(const std::string& klasor, const std::string& onek) {
  const std::string kok = yol(klasor, onek + dosyaZamanDamgasi());
  std::string aday = kok + ".sqlite";
  for (int i = 2; dosyaVar(aday) && i < 1000; ++i) aday = kok + "-" + std::to_string(i) + ".sqlite";
  return aday;
}

Hata dosyaKopyala(const std::string& kaynak, const std::string& hedef,
                  const std::function<Hata()>& yerlesmedenOnce) {
  std::ifstream g;
  if (Hata h = okumaIcinAc(kaynak, g)) return Hata(kaynak + " açılamadı: " + h.metin());
  AtomikDosya c;
  if (Hata h = c.ac(hedef, 0666)) return Hata(hedef + " oluşturulamadı: " + h.metin());
  std::vector<char> tampon(64 * 1024);
  while (g) {
    errno = 0;
    g.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
    const std::streamsize n = g.gcount();
    if (g.bad()) return Hata(kaynak + " okunamadı: " + hataNoMetni(errno));
    if (n > 0) {
      if (Hata h = c.yaz(std::string_view(tampon.data(), static_cast<std::size_t>(n)))) {
        return Hata(hedef + " yazılamadı: " + h.metin());
      }
    }
  }
  if (yerlesmedenOnce) {
    if (Hata h = yerlesmedenOnce()) return h;
  }
  if (Hata h = c.tamamla()) return Hata(hedef + " yerine konamadı: " + h.metin());
  return {};
}

namespace {

bool sonuBu(const std::string& s, std::string_view son) {
  return s.size() >= son.size() && s.compare(s.size() - son.size(), son.size(), son) == 0;
}

// Returns the target whose temporary copy `ad` is ("x.kopya" of earlier versions, or the
// atomic writer's "x.<16 hex>.tmp"), or "" when `ad` is no such name.
std::string geciciHedefi(const std::string& ad) {
  if (sonuBu(ad, ".kopya")) return ad.substr(0, ad.size() - 6);
  if (!sonuBu(ad, ".tmp") || ad.size() < 4 + 17) return "";
  const std::string kok = ad.substr(0, ad.size() - 4);
  const std::string ek = kok.substr(kok.size() - 17);
  if (ek[0] != '.' || ek.find_first_not_of("0123456789abcdef", 1) != std::string::npos) return "";
  return kok.substr(0, kok.size() - 17);
}

// Removes the files of `klasor` that `yarim` names and that nobody has written to for a
// while: one still being written belongs to a copy under way in another screen.
void yarimlariSil(const std::string& klasor, const std::function<bool(const std::string&)>& yarim) {
  const auto sinir = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  std::error_code ec;
  for (fs::directory_iterator it(fsYol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
    const std::string ad = yolMetni(it->path().filename());
    if (!yarim(ad)) continue;
    std::error_code e;
    const fs::file_status tur = it->symlink_status(e);
    if (e || !(fs::is_regular_file(tur) || fs::is_symlink(tur))) continue;
    const auto zaman = fs::last_write_time(it->path(), e);
    if (!e && zaman > sinir) continue;
    if (fs::remove(it->path(), e)) {
      gunluk("yarım kalmış dosya silindi: %s", yolMetni(it->path()));
    } else if (e) {
      gunluk("yarım kalmış dosya silinemedi: %s", yolMetni(it->path()));
    }
  }
}

}  // namespace

void yarimKalanlariSil() {
  // The live database's copy of an import, and of its log when one was put back.
  yarimlariSil(depoKlasoru(), [](const std::string& ad) {
    const std::string h = geciciHedefi(ad);
    return h == "tulvik.sqlite" || h == "tulvik.sqlite-wal";
  });
  std::string onek = ".";
  onek += urun().Kod;
  onek += '-';
  yarimlariSil(yol(veriKlasoru(), "yedekler"), [&](const std::string& ad) {
    // The backup an import makes first, and its log.
    const std::string h = geciciHedefi(ad);
    if (h.rfind("aktarim-oncesi-", 0) == 0 && (sonuBu(h, ".sqlite") || sonuBu(h, ".sqlite-wal"))) {
      return true;
    }
    // The application's backup under its temporary name, and SQLite's journal of it.
    return ad.rfind(onek, 0) == 0 && ad.find(".sqlite.") != std::string::npos &&
           (sonuBu(ad, ".yarim") || sonuBu(ad, ".yarim-journal"));
  });
}

std::string sonGunluk(const std::string& klasor, const std::string& haric) {
  std::vector<std::string> yollar;
  std::error_code ec;
  for (fs::directory_iterator it(fsYol(klasor), ec), son; !ec && it != son; it.increment(ec)) {
    const std::string ad = yolMetni(it->path().filename());
    if (ad.size() < 4 || ad.compare(ad.size() - 4, 4, ".log") != 0 || ad == haric) continue;
    yollar.push_back(yolMetni(it->path()));
  }
  if (yollar.empty()) return "";
  return *std::max_element(yollar.begin(), yollar.end());
}

std::string sonSatirlar(const std::string& dosya, std::size_t n) {
  // Only the file's end is read (at most 1 MiB): a log of hundreds of megabytes would
  // otherwise be read whole, and held twice, for its last lines.
  constexpr std::streamoff enCok = 1 << 20;
  std::string metin;
  if (dosya.empty()) return "";
  {
    std::ifstream f(fsYol(dosya), std::ios::binary);
    if (!f) return "";
    f.seekg(0, std::ios::end);
    const std::streamoff boy = f.tellg();
    if (boy < 0) return "";
    const std::streamoff bas = boy > enCok ? boy - enCok : 0;
    f.seekg(bas);
    metin.resize(static_cast<std::size_t>(boy - bas));
    f.read(metin.data(), static_cast<std::streamsize>(metin.size()));
    metin.resize(static_cast<std::size_t>(f.gcount()));
    // Cut into the middle of a line: it starts after the first line feed, if there is one.
    if (bas > 0) {
      const std::size_t ilk = metin.find('\n');
      if (ilk != std::string::npos && ilk + 1 < metin.size()) metin.erase(0, ilk + 1);
    }
  }
  while (!metin.empty() && metin.back() == '\n') metin.pop_back();
  if (metin.empty() || n == 0) return "";
  // Walk back over n line feeds; what follows the n-th one from the end is the tail.
  std::size_t bas = metin.size();
  for (std::size_t sayi = 0; sayi < n; ++sayi) {
    std::size_t j = bas == 0 ? std::string::npos : metin.rfind('\n', bas - 1);
    if (j == std::string::npos) return metin;
    bas = j;
  }
  return metin.substr(bas + 1);
}
