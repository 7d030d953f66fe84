// Address rules: parsing web addresses, the application's own pages and other sites.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts of an address that the window's and the bridge's rules look at.
struct Adres {
  std::string Sema;   // lower case; empty for a relative address
  std::string Konak;  // host with port, as written; empty without an authority
  std::string Yol;
};

// Splits an address into scheme, host and path. Like the usual parsers of web addresses it
// accepts relative addresses (no scheme, no host) and refuses control characters, bad
// escapes and malformed hosts.
std::optional<Adres> adresCoz(std::string_view s);

// Returns the host name of `konak` (host with port) without port and brackets.
std::string konakAdi(const std::string& konak);

// Returns true when `hedef` is an external web address with respect to `baslangic`.
bool disAdresMi(const std::string& baslangic, const std::string& hedef);

// Returns true when `gonderen` is an http or https page of the site (scheme, host and port)
// of the start address `baslangic`.
bool uygulamaSayfasiMi(const std::string& gonderen, const std::string& baslangic);

// Returns the origin of an http or https address as a page's location gives it: scheme, "://"
// and host, with the port unless it is the scheme's default ("http://127.0.0.1:47811"); empty
// for any other address (about:blank, data:, a relative or malformed address).
std::string adresKokeni(std::string_view adres);

// Which view of a window a page message comes from.
enum class KopruGorunumu {
  Ana,           // the window's own view
  Acilir,        // a pop-up that a page of the product's own site opened
  YabanciAcilir  // a pop-up opened by a frame or page of another site: that site's window
};

// Returns true when the bridge answers the top document at `gonderen` shown in view `gorunum`:
// its origin is one of `siteler` (the origins of the product's own site, as adresKokeni writes
// them) and the view is not another site's pop-up. Another port of the same host is another
// site, and so is another name for the same machine (localhost for 127.0.0.1).
bool kopruGondereniMi(const std::string& gonderen, const std::vector<std::string>& siteler,
                      KopruGorunumu gorunum);

// What a page's request for a new window gets.
enum class YeniPencere {
  Acilir,  // a pop-up: the application's own pages, a blank or srcdoc window, blob: and data:
  Dis,     // the system's program: other sites, mail, phone and text-message links
  Hicbiri  // nothing, said in the log: any other scheme (file:, javascript:...)
};
// Returns what the window at `baslangic` does with a page's new window for `adres`.
YeniPencere yeniPencereKarari(const std::string& baslangic, const std::string& adres);
