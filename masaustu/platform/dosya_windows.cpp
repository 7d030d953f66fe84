// Files and folders of the Windows edition: wide-character file calls, the atomic writer's
// temporary file and its retried replace, LockFileEx for locks across processes, and reading
// small files without trusting them.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <thread>

#include "platform/dosya.hpp"
#include "platform/metin.hpp"
#include "platform/metin_windows.hpp"
#include "platform/ortam_degiskeni.hpp"
#include "platform/ozet.hpp"
#include "platform/tutamac_windows.hpp"

namespace {

// Readers share delete access, so that a writer may rename a new file over one being read.
constexpr DWORD kHerPaylasim = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Hata hepsiniYaz(HANDLE h, std::string_view veri) {
  std::size_t yazilan = 0;
  while (yazilan < veri.size()) {
    DWORD n = 0;
    const DWORD parca = static_cast<DWORD>(std::min<std::size_t>(veri.size() - yazilan, 1 << 20));
    if (!WriteFile(h, veri.data() + yazilan, parca, &n, nullptr)) return sonHata();
    yazilan += n;
  }
  return {};
}

// A replace fails while another process has the target open without delete sharing (a virus
// scanner, an indexer, an older reader); such holds are short, so it is tried again for a
// while before the error counts.
DWORD degistirerekTasi(const std::wstring& kaynak, const std::wstring& hedef) {
  DWORD e = 0;
  for (int deneme = 0; deneme < 40; ++deneme) {
    if (MoveFileExW(kaynak.c_str(), hedef.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    e = GetLastError();
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_LOCK_VIOLATION) {
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(deneme < 10 ? 5 : 25));
  }
  return e;
}

bool mutlakMi(const std::string& y) { return !y.empty() && fsYol(y).is_absolute(); }

}  // namespace

char yolAyraci() { return '\\'; }

std::filesystem::path fsYol(const std::string& y) { return std::filesystem::path(genis(y)); }
std::string yolMetni(const std::filesystem::path& y) { return dar(y.wstring()); }

Hata calistirilabilirYolu(std::string& sonuc) {
  std::wstring tampon(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
  if (n == 0) return sonHata();
  tampon.resize(n);
  Tutamac h(CreateFileW(tampon.c_str(), 0, kHerPaylasim, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.gecerli()) {
    sonuc.clear();
    return {};
  }
  std::wstring gercek(32768, L'\0');
  const DWORD m = GetFinalPathNameByHandleW(
      h.al(), gercek.data(), static_cast<DWORD>(gercek.size()), FILE_NAME_NORMALIZED);
  if (m == 0 || m >= gercek.size()) {
    sonuc.clear();
    return {};
  }
  gercek.resize(m);
  if (gercek.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    gercek = L"\\\\" + gercek.substr(8);
  } else if (gercek.rfind(L"\\\\?\\", 0) == 0) {
    gercek = gercek.substr(4);
  }
  sonuc = dar(gercek);
  return {};
}

Hata veriKoku(std::string& kok) {
  if (auto l = ortamDegiskeni("LOCALAPPDATA"); l && mutlakMi(*l)) {
    kok = *l;
    return {};
  }
  if (auto p = ortamDegiskeni("USERPROFILE"); p && mutlakMi(*p)) {
    kok = yol(*p, "AppData", "Local");
    return {};
  }
  // The system's own record of the user's folder, when the environment has none.
  wchar_t* bilinen = nullptr;
  std::string y;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &bilinen) == S_OK &&
      bilinen) {
    y = dar(bilinen);
  }
  if (bilinen) CoTaskMemFree(bilinen);
  if (!mutlakMi(y)) return Hata("kullanıcının yerel uygulama verisi klasörü bulunamadı");
  kok = y;
  return {};
}

Hata klasorOlustur(const std::string& y) {
  if (y.empty()) return {};
  const std::filesystem::path p = fsYol(y);
  // A drive letter that names no drive is told as such (the calls below would only say that a
  // path or file was not found).
  const std::wstring surucu = p.root_name().wstring();
  if (surucu.size() == 2 && surucu[1] == L':' &&
      GetDriveTypeW((surucu + L"\\").c_str()) == DRIVE_NO_ROOT_DIR) {
    return sistemHatasi(ERROR_INVALID_DRIVE);
  }
  // Each missing element from the root down, so that the error is the system's own code.
  std::filesystem::path adim;
  for (const auto& parca : p) {
    adim /= parca;
    if (!adim.has_relative_path() || parca == L"." || parca == L"..") continue;
    if (CreateDirectoryW(adim.c_str(), nullptr)) continue;
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) return sistemHatasi(e);
    const DWORD nitelik = GetFileAttributesW(adim.c_str());
    if (nitelik == INVALID_FILE_ATTRIBUTES) return sistemHatasi(e);
    if (!(nitelik & FILE_ATTRIBUTE_DIRECTORY)) return sistemHatasi(ERROR_DIRECTORY);
  }
  const DWORD nitelik = GetFileAttributesW(p.c_str());
  if (nitelik == INVALID_FILE_ATTRIBUTES) return sonHata();
  if (!(nitelik & FILE_ATTRIBUTE_DIRECTORY)) return sistemHatasi(ERROR_DIRECTORY);
  return {};
}

Hata dosyaYaz(const std::string& y, std::string_view veri, int) {
  Tutamac h(CreateFileW(genis(y).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return sonHata();
  if (Hata e = hepsiniYaz(h.al(), veri)) return e;
  // Whoever renames this file into place must find its bytes on disk after a power cut.
  if (!FlushFileBuffers(h.al())) return sonHata();
  return {};
}

Hata yenidenAdlandir(const std::string& kaynak, const std::string& hedef) {
  if (DWORD e = degistirerekTasi(genis(kaynak), genis(hedef))) return sistemHatasi(e);
  return {};
}

bool dosyaOku(const std::string& y, std::string& icerik) {
  Tutamac h(CreateFileW(genis(y).c_str(), GENERIC_READ, kHerPaylasim, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return false;
  std::string s;
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.al(), tampon, sizeof tampon, &n, nullptr)) return false;
    if (n == 0) break;
    s.append(tampon, n);
  }
  icerik = std::move(s);
  return true;
}

bool dosyaVar(const std::string& y) {
  return GetFileAttributesW(genis(y).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool dosyaSil(const std::string& y) { return DeleteFileW(genis(y).c_str()) != 0; }

bool dosyayaEkle(const std::string& y, std::string_view veri) {
  Tutamac h(CreateFileW(genis(y).c_str(), FILE_APPEND_DATA, kHerPaylasim, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return false;
  DWORD n = 0;
  return WriteFile(h.al(), veri.data(), static_cast<DWORD>(veri.size()), &n, nullptr) &&
         n == veri.size();
}

// ---- The atomic writer ----

AtomikDosya::~AtomikDosya() { birak(); }

void AtomikDosya::birak() {
  if (tutamac_ != -1) CloseHandle(reinterpret_cast<HANDLE>(tutamac_));
  tutamac_ = -1;
  if (!gecici_.empty()) DeleteFileW(genis(gecici_).c_str());
  gecici_.clear();
}

Hata AtomikDosya::ac(const std::string& hedef, int) {
  birak();
  hedef_ = hedef;
  // CREATE_NEW refuses anything already there under that name, a link included.
  for (int deneme = 0; deneme < 8; ++deneme) {
    unsigned char r[8] = {};
    if (!rastgeleBaytlar(r, sizeof r)) return Hata("güvenli rastgele sayı üretilemedi");
    const std::string aday = hedef + "." + onaltilik(r, sizeof r) + ".tmp";
    HANDLE h = CreateFileW(genis(aday).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      tutamac_ = reinterpret_cast<std::intptr_t>(h);
      gecici_ = aday;
      return {};
    }
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return sistemHatasi(e);
  }
  return sistemHatasi(ERROR_FILE_EXISTS);
}

Hata AtomikDosya::yaz(std::string_view veri) {
  if (tutamac_ == -1) return sistemHatasi(ERROR_INVALID_HANDLE);
  if (Hata e = hepsiniYaz(reinterpret_cast<HANDLE>(tutamac_), veri)) {
    birak();
    return e;
  }
  return {};
}

Hata AtomikDosya::tamamla() {
  if (tutamac_ == -1) return sistemHatasi(ERROR_INVALID_HANDLE);
  HANDLE h = reinterpret_cast<HANDLE>(tutamac_);
  tutamac_ = -1;
  // The bytes reach the disk before the name does.
  DWORD e = FlushFileBuffers(h) ? 0 : GetLastError();
  CloseHandle(h);
  if (e == 0) e = degistirerekTasi(genis(gecici_), genis(hedef_));
  if (e != 0) {
    birak();
    return sistemHatasi(e);
  }
  gecici_.clear();
  return {};
}

// ---- Locks across processes ----

DosyaKilidi::~DosyaKilidi() { birak(); }

void DosyaKilidi::birak() {
  if (tutamac_ != -1) CloseHandle(reinterpret_cast<HANDLE>(tutamac_));  // closing unlocks
  tutamac_ = -1;
}

Hata DosyaKilidi::al(const std::string& y, std::chrono::milliseconds sinir) {
  birak();
  Tutamac h(CreateFileW(genis(y).c_str(), GENERIC_READ | GENERIC_WRITE, kHerPaylasim, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.gecerli()) return sonHata();
  const auto son = std::chrono::steady_clock::now() + sinir;
  // Tried without waiting and retried, so that a holder that hangs cannot hang this process.
  for (;;) {
    OVERLAPPED o{};
    if (LockFileEx(h.al(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) break;
    const DWORD e = GetLastError();
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) return sistemHatasi(e);
    if (std::chrono::steady_clock::now() >= son) return sistemHatasi(ERROR_LOCK_VIOLATION);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  tutamac_ = reinterpret_cast<std::intptr_t>(h.birak());
  return {};
}

// ---- Small files ----

KucukDosyaSonucu kucukDosyaOku(const std::string& y, std::string& icerik, std::string* neden,
                               std::size_t enCok) {
  auto sonuc = [&](KucukDosyaSonucu s, const std::string& metin) {
    if (neden) *neden = metin;
    return s;
  };
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it points to.
  Tutamac h(CreateFileW(genis(y).c_str(), GENERIC_READ, kHerPaylasim, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.gecerli()) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
      return sonuc(KucukDosyaSonucu::Yok, "");
    // A folder cannot be opened as a file at all; it is no file of ours either.
    const DWORD nitelik = GetFileAttributesW(genis(y).c_str());
    if (nitelik != INVALID_FILE_ATTRIBUTES && (nitelik & FILE_ATTRIBUTE_DIRECTORY)) {
      return sonuc(KucukDosyaSonucu::Uygunsuz, "sıradan bir dosya değil");
    }
    return sonuc(KucukDosyaSonucu::Okunamadi, sistemHatasi(e).metin());
  }
  if (GetFileType(h.al()) != FILE_TYPE_DISK) {
    return sonuc(KucukDosyaSonucu::Uygunsuz, "sıradan bir dosya değil");
  }
  BY_HANDLE_FILE_INFORMATION bilgi{};
  if (!GetFileInformationByHandle(h.al(), &bilgi)) {
    return sonuc(KucukDosyaSonucu::Okunamadi, sonHata().metin());
  }
  if (bilgi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya bir bağlantı");
  }
  if (bilgi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return sonuc(KucukDosyaSonucu::Uygunsuz, "sıradan bir dosya değil");
  }
  const unsigned long long boy =
      (static_cast<unsigned long long>(bilgi.nFileSizeHigh) << 32) | bilgi.nFileSizeLow;
  if (boy > enCok) return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya çok büyük");
  std::string s;
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.al(), tampon, sizeof tampon, &n, nullptr)) {
      return sonuc(KucukDosyaSonucu::Okunamadi, sonHata().metin());
    }
    if (n == 0) break;
    s.append(tampon, n);
    if (s.size() > enCok) return sonuc(KucukDosyaSonucu::Uygunsuz, "dosya çok büyük");
  }
  icerik = std::move(s);
  return sonuc(KucukDosyaSonucu::Okundu, "");
}
