#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cekirdek/ortam.hpp"
#include "cekirdek/php_kurulum.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace {

const char* kAyarlar =
    "memory_limit = 512M\r\n"
    "upload_max_filesize = 64M\r\n"
    "post_max_size = 64M\r\n"
    "max_execution_time = 300\r\n"
    "date.timezone = Europe/Istanbul\r\n"
    "default_charset = UTF-8\r\n"
    "display_errors = Off\r\n"
    "log_errors = On\r\n"
    "opcache.enable = 1\r\n"
    "opcache.enable_cli = 0\r\n";

}  // namespace

TEST(PhpIni, ExtensionLinesOnlyForDllsThatExist) {
  const std::string bas = "; VORLEK masaüstü — üretilen php.ini\r\nextension_dir = \"ext\"\r\n";
  struct Durum {
    std::vector<std::string> dll;  // present in ext/, "" = no ext folder at all
    std::string uzantilar;
    std::string son;
  };
  const Durum durumlar[] = {
      {{}, "", ""},
      {{""}, "", ""},
      {{"curl", "fileinfo", "gd", "intl", "mbstring", "openssl", "pdo_sqlite", "sqlite3", "zip",
        "bcmath", "exif", "opcache"},
       "extension=curl\r\nextension=fileinfo\r\nextension=gd\r\nextension=intl\r\n"
       "extension=mbstring\r\nextension=openssl\r\nextension=pdo_sqlite\r\nextension=sqlite3\r\n"
       "extension=zip\r\nextension=bcmath\r\nextension=exif\r\n",
       "zend_extension=opcache\r\n"},
      // No intl, listed out of order, an unknown one: the fixed order stays.
      {{"sqlite3", "xdebug", "curl", "pdo_sqlite"},
       "extension=curl\r\nextension=pdo_sqlite\r\nextension=sqlite3\r\n",
       ""},
  };
  for (const Durum& d : durumlar) {
    GeciciKlasor k;
    if (!(d.dll.size() == 1 && d.dll[0].empty())) {
      ASSERT_FALSE(klasorOlustur(yol(k.yol(), "ext")));
    }
    for (const std::string& ad : d.dll) {
      if (!ad.empty()) {
        ASSERT_FALSE(dosyaYaz(yol(k.yol(), "ext", "php_" + ad + ".dll"), "x"));
      }
    }
    ASSERT_FALSE(phpIniYaz(k.yol()));
    std::string metin;
    ASSERT_TRUE(dosyaOku(yol(k.yol(), "php.ini"), metin));
    EXPECT_EQ(metin, bas + d.uzantilar + kAyarlar + d.son);
    // Every line ends in CR LF, and nothing follows the last one.
    for (size_t i = 0; i < metin.size(); ++i) {
      if (metin[i] == '\n') {
        EXPECT_TRUE(i > 0 && metin[i - 1] == '\r');
      }
    }
  }
}

TEST(PhpIni, ReplacesAnOldFileAndReportsAWriteFailure) {
  GeciciKlasor k;
  ASSERT_FALSE(dosyaYaz(yol(k.yol(), "php.ini"), std::string(10000, 'e')));
  ASSERT_FALSE(phpIniYaz(k.yol()));
  std::string metin;
  ASSERT_TRUE(dosyaOku(yol(k.yol(), "php.ini"), metin));
  EXPECT_EQ(metin.rfind("; VORLEK", 0), 0u);
  EXPECT_LT(metin.size(), 1000u);
  EXPECT_TRUE(phpIniYaz(yol(k.yol(), "olmayan-klasor")));
}
