// The Windows resources of each product's program: the icon group in seven sizes, the
// manifest and the version information, read from the built executables.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/metin_windows.hpp"
#include "test_ortak.hpp"

namespace {

#pragma pack(push, 2)
struct IkonGirdisi {
  BYTE Genislik, Yukseklik, Renk, Ayrilmis;
  WORD Duzlem, Bit;
  DWORD Boyut;
  WORD Kimlik;
};
struct IkonGrubu {
  WORD Ayrilmis, Tur, Adet;
  IkonGirdisi Girdiler[1];
};
#pragma pack(pop)

std::string kaynak(HMODULE m, LPCWSTR ad, LPCWSTR tur) {
  HRSRC r = FindResourceW(m, ad, tur);
  if (!r) return {};
  HGLOBAL g = LoadResource(m, r);
  return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
}

std::string surumDegeri(const std::string& blok, const wchar_t* ad) {
  UINT n = 0;
  wchar_t* deger = nullptr;
  const std::wstring yolu = std::wstring(L"\\StringFileInfo\\041F04B0\\") + ad;
  if (!VerQueryValueW(blok.data(), yolu.c_str(), reinterpret_cast<void**>(&deger), &n) || !deger)
    return {};
  return dar(deger);
}

TEST(WindowsKaynaklar, EveryProgramCarriesItsIconManifestAndVersion) {
  for (const char* kod : {"orbeno", "tulvik", "brenza", "quenda"}) {
    SCOPED_TRACE(kod);
    const std::string exe = urunProgrami(kod);
    HMODULE m = LoadLibraryExW(genis(exe).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(m, nullptr) << exe;

    const std::string grup = kaynak(m, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_GE(grup.size(), sizeof(IkonGrubu));
    const auto* g = reinterpret_cast<const IkonGrubu*>(grup.data());
    std::vector<int> boyutlar;
    for (int i = 0; i < g->Adet; ++i) {
      const IkonGirdisi& e = g->Girdiler[i];
      boyutlar.push_back(e.Genislik == 0 ? 256 : e.Genislik);
      EXPECT_EQ(e.Bit, 32) << "32-bit colour";
      EXPECT_EQ(e.Genislik, e.Yukseklik);
      const std::string resim = kaynak(m, MAKEINTRESOURCEW(e.Kimlik), RT_ICON);
      EXPECT_EQ(resim.size(), e.Boyut);
    }
    std::sort(boyutlar.begin(), boyutlar.end());
    EXPECT_EQ(boyutlar, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_NE(LoadIconW(m, MAKEINTRESOURCEW(1)), nullptr);

    const std::string bildirim = kaynak(m, MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(bildirim.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(bildirim.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(bildirim.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);

    std::string ad = kod;
    for (char& c : ad) c = static_cast<char>(c - 'a' + 'A');
    const std::string surum = kaynak(m, MAKEINTRESOURCEW(1), RT_VERSION);
    ASSERT_FALSE(surum.empty());
    EXPECT_EQ(surumDegeri(surum, L"ProductName"), ad);
    EXPECT_EQ(surumDegeri(surum, L"OriginalFilename"), ad + ".exe");
    EXPECT_EQ(surumDegeri(surum, L"ProductVersion"), "3.2.0");
    EXPECT_EQ(surumDegeri(surum, L"FileVersion"), "3.2.0");
    EXPECT_EQ(surumDegeri(surum, L"FileDescription"), "Vorlek masaüstü başlatıcısı");
    VS_FIXEDFILEINFO* sabit = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(surum.data(), L"\\", reinterpret_cast<void**>(&sabit), &n));
    EXPECT_EQ(sabit->dwProductVersionMS, 0x00030002u);
    EXPECT_EQ(sabit->dwProductVersionLS, 0u);
    FreeLibrary(m);
  }
}

}  // namespace
