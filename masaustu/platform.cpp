// The portable half of the platform services: what both editions share, and the seams through
// which tests swap a platform service for a fake.
#include <cerrno>
#include <mutex>
#include <regex>
#include <system_error>

#include "platform.hpp"

std::string bosluklariKirp(const std::string& s) {
  const char* bosluk = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(bosluk);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(bosluk) - b + 1);
}

std::string utf8Kes(const std::string& metin, std::size_t enCok) {
  if (metin.size() <= enCok) return metin;
  std::size_t n = enCok;
  while (n > 0 && (static_cast<unsigned char>(metin[n]) & 0xC0) == 0x80) --n;
  return metin.substr(0, n);
}

// ---- Hidden commands ----

namespace {
std::mutex komutCiktiKilidi;
KomutCiktiIslevi komutCiktiYerine;
}  // namespace

std::string komutCikti(const std::string& program, const std::vector<std::string>& argumanlar) {
  KomutCiktiIslevi yerine;
  {
    std::lock_guard<std::mutex> k(komutCiktiKilidi);
    yerine = komutCiktiYerine;
  }
  if (yerine) return yerine(program, argumanlar);
  KomutSonucu s = sistemKomutCiktisi(program, argumanlar);
  if (s.hata || s.Durum != 0) return "";
  return bosluklariKirp(s.Cikti);
}

void komutCiktiDegistir(KomutCiktiIslevi islev) {
  std::lock_guard<std::mutex> k(komutCiktiKilidi);
  komutCiktiYerine = std::move(islev);
}

// ---- Device identifier ----

std::string kimlikHesapla(const std::string& onek, const std::string& makineGuid,
                          const std::string& urunUuid, const std::string& makineAdi) {
  std::vector<std::string> parcalar;
  if (!makineGuid.empty()) parcalar.push_back(makineGuid);
  if (!urunUuid.empty() && urunUuid.rfind("FFFFFFFF", 0) != 0 &&
      urunUuid.rfind("00000000", 0) != 0) {
    parcalar.push_back(urunUuid);
  }
  if (parcalar.empty()) parcalar.push_back(makineAdi);
  std::string birlesik;
  for (size_t i = 0; i < parcalar.size(); ++i) {
    if (i) birlesik += "|";
    birlesik += parcalar[i];
  }
  return onek + sha256Hex(birlesik).substr(0, 60);
}

std::string makineGuidAyikla(const std::string& regCiktisi) {
  static const std::regex desen(R"(MachineGuid\s+REG_SZ\s+(\S+))");
  std::smatch m;
  if (std::regex_search(regCiktisi, m, desen)) return m[1].str();
  return "";
}

// ---- HTTP client ----

namespace {

std::mutex httpKilidi;
HttpIslevi httpYerine;

bool buyukKucukEsit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string HttpYanit::baslik(std::string_view ad) const {
  for (const auto& [a, d] : Basliklar) {
    if (buyukKucukEsit(a, ad)) return d;
  }
  return "";
}

Hata httpGonder(const HttpIstek& istek, HttpYanit& yanit, const HttpParca& parca) {
  HttpIslevi yerine;
  {
    std::lock_guard<std::mutex> k(httpKilidi);
    yerine = httpYerine;
  }
  if (yerine) return yerine(istek, yanit, parca);
  return httpGonderSistem(istek, yanit, parca);
}

void httpIstemciDegistir(HttpIslevi islev) {
  std::lock_guard<std::mutex> k(httpKilidi);
  httpYerine = std::move(islev);
}

std::string hataNoMetni(int e) {
  switch (e) {
    case ENOENT:
      return "böyle bir dosya yok";
    case EACCES:
    case EPERM:
      return "erişim izni yok";
    case EISDIR:
      return "bu bir klasör, dosya değil";
    case ENOSPC:
      return "diskte yer kalmadı";
    case EROFS:
      return "disk salt okunur";
    case EBUSY:
      return "dosya başka bir program tarafından kullanılıyor";
    case ENAMETOOLONG:
      return "yol çok uzun";
    case ENOTDIR:
      return "yoldaki klasörlerden biri yok";
    case 0:
      return "bilinmeyen bir dosya hatası";
    default:
      return std::generic_category().message(e);
  }
}
