// Tray icon and balloon notifications of the Windows edition's embedded window: the shell's
// notification icon, its menu and events, the close-to-tray rule, and the entries that other
// tasks call. Everything but the entries runs on the UI thread.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstring>
#include <mutex>

#include "kopru/kopru.hpp"
#include "platform/metin_windows.hpp"
#include "pencere/pencere_windows.hpp"
#include "cekirdek/ortam.hpp"
#include "cekirdek/urun.hpp"
#include "pencere/pencere.hpp"

static_assert(sizeof(notifyIconData) == 976, "NOTIFYICONDATAW is 976 bytes on x64");
static_assert(sizeof(notifyIconData) == sizeof(NOTIFYICONDATAW));

namespace {

std::mutex kabukKilidi;
TepsiKabugu kabukYerine;

}  // namespace

void tepsiKabuguDegistir(TepsiKabugu kabuk) {
  std::lock_guard<std::mutex> k(kabukKilidi);
  kabukYerine = std::move(kabuk);
}

BOOL tepsiKabugu(DWORD islem, const notifyIconData& veri) {
  TepsiKabugu f;
  {
    std::lock_guard<std::mutex> k(kabukKilidi);
    f = kabukYerine;
  }
  if (f) return f(islem, veri);
  notifyIconData kopya = veri;
  return Shell_NotifyIconW(islem, reinterpret_cast<NOTIFYICONDATAW*>(&kopya));
}

void utf16Kopyala(wchar_t* alan, std::size_t birim, const std::string& metin) {
  if (birim == 0 || metin.find('\0') != std::string::npos) return;
  // Cut on a whole character, never half a surrogate pair.
  const GenisMetin g = w(utf16Kes(metin, birim));
  const wchar_t* k = g.p();
  if (!k) return;
  std::size_t n = 0;
  while (k[n] != 0 && n + 1 < birim) {
    alan[n] = k[n];
    ++n;
  }
  alan[n] = 0;
}

notifyIconData yerlesikPencere::tepsiVeri() {
  notifyIconData v;
  std::memset(&v, 0, sizeof v);
  v.Boyut = sizeof v;
  v.Hwnd = hwnd.load();
  v.Kimlik = 1;
  v.GeriCagriMesaj = wmTepsi;
  v.Ikon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return v;
}

void yerlesikPencere::tepsiEkle() {
  ipucuMetni = urun().Ad;
  notifyIconData v = tepsiVeri();
  v.Bayrak = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  utf16Kopyala(v.Ipucu, ipucuMetni);
  tepsiKabugu(NIM_ADD, v);
  v.SurumVeyaSure = NOTIFYICON_VERSION_4;
  tepsiKabugu(NIM_SETVERSION, v);
  tepside = true;
}

void yerlesikPencere::tepsiYenile() {
  if (!tepside) return;
  notifyIconData v = tepsiVeri();
  v.Bayrak = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  utf16Kopyala(v.Ipucu, ipucuMetni.empty() ? urun().Ad : ipucuMetni);
  tepsiKabugu(NIM_ADD, v);
  v.SurumVeyaSure = NOTIFYICON_VERSION_4;
  tepsiKabugu(NIM_SETVERSION, v);
}

void yerlesikPencere::tepsiKaldir() {
  if (!tepside) return;
  notifyIconData v = tepsiVeri();
  tepsiKabugu(NIM_DELETE, v);
  tepside = false;
}

void yerlesikPencere::balon(const std::string& baslik, const std::string& metin) {
  if (!tepside) tepsiEkle();
  notifyIconData v = tepsiVeri();
  v.Bayrak = NIF_INFO;
  utf16Kopyala(v.BilgiBaslik, baslik);
  utf16Kopyala(v.Bilgi, metin.empty() ? std::string(" ") : metin);
  v.BilgiBayrak = NIIF_USER | NIIF_LARGE_ICON;
  tepsiKabugu(NIM_MODIFY, v);
}

void yerlesikPencere::one() {
  const HWND h = hwnd.load();
  if (bitti || !h) return;
  // A hidden window comes back as it was (maximized stays maximized); a minimized one is
  // restored.
  ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
  if (tamEkran) tamEkranUygula(true);
  SetForegroundWindow(h);
}

void yerlesikPencere::tepsiOlayi(LPARAM lParam) {
  switch (LOWORD(lParam)) {
    case WM_CONTEXTMENU:
    case WM_RBUTTONUP: {
      HMENU menu = tepsiMenusuYap();
      POINT nokta{};
      GetCursorPos(&nokta);
      SetForegroundWindow(hwnd.load());
      const UINT secim = static_cast<UINT>(TrackPopupMenu(
          menu, TPM_RETURNCMD | TPM_BOTTOMALIGN, nokta.x, nokta.y, 0, hwnd.load(), nullptr));
      // Without a message after it, the menu of a hidden window stays open when the user
      // clicks elsewhere, and the next right click does not open it at once.
      PostMessageW(hwnd.load(), WM_NULL, 0, 0);
      DestroyMenu(menu);
      tepsiKomutu(secim);
      break;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case NIN_BALLOONUSERCLICK:
      one();
      break;
    default:
      break;
  }
}

HMENU yerlesikPencere::tepsiMenusuYap() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kTepsiAc, w(urun().Ad + " penceresini aç"));
  AppendMenuW(menu, MF_STRING, kTepsiAyarlar, w("Uygulama ayarları…"));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kTepsiCikis, w("Çıkış"));
  return menu;
}

void yerlesikPencere::tepsiKomutu(UINT kimlik) {
  switch (kimlik) {
    case kTepsiAc:
      one();
      break;
    case kTepsiCikis:
      cikis = true;
      PostMessageW(hwnd.load(), WM_CLOSE, 0, 0);
      break;
    case kTepsiAyarlar:
      one();
      sayfayaGonder(nlohmann::json{{"olay", "ayarlar"}});
      break;
    default:
      break;
  }
}

void yerlesikPencere::kapatmaIstegi() {
  const Urun u = urun();
  // Kiosk mode is a screen that the cashier cannot leave: Alt+F4 is refused with a hint for the
  // shop owner. The session's end, the service panel and an update end the window their own way.
  if (ayar.Kiosk && !cikis) {
    gunluk("kasa kipinde pencereyi kapatma isteği geri çevrildi");
    balon(u.Ad, kioskKapatmaIpucu());
    return;
  }
  if (!u.Tepside || cikis || ayar.Profil != "uygulama") {
    DestroyWindow(hwnd.load());
    return;
  }
  if (!tepside) tepsiEkle();
  ShowWindow(hwnd.load(), SW_HIDE);
  if (!ipucu) {
    ipucu = true;
    balon(u.Ad + " çalışmaya devam ediyor",
          "Yeni iletiler geldiğinde bildirim alırsınız. Kapatmak için saat yanındaki simgeye sağ "
          "tıklayıp Çıkış'ı seçin.");
  }
}

void yerlesikPencere::okunmamis(long long n) {
  // The count is in the window's title too, which the taskbar shows.
  if (ayar.Profil == "uygulama") {
    SetWindowTextW(hwnd.load(), genis(pencereBasligi(ayar, n)).c_str());
  }
  if (!tepside) return;
  std::string metin = urun().Ad;
  if (n > 0) metin += " — " + std::to_string(n) + " okunmamış ileti";
  ipucuMetni = metin;
  notifyIconData v = tepsiVeri();
  v.Bayrak = NIF_TIP;
  utf16Kopyala(v.Ipucu, metin);
  tepsiKabugu(NIM_MODIFY, v);
}

// ---- Entries from any task ----

void bildirimGoster(const std::string& baslik, const std::string& govde) {
  if (yerlesikPencere* p = aktifYerlesik()) {
    p->uiDa([p, baslik, govde] { p->balon(baslik, govde); });
  }
}

void okunmamisGoster(long long n) {
  if (yerlesikPencere* p = aktifYerlesik()) p->uiDa([p, n] { p->okunmamis(n); });
}

void pencereOne() {
  if (yerlesikPencere* p = aktifYerlesik()) p->uiDa([p] { p->one(); });
}
