// The page bridge. Until the bridge lands, pages get no replies.
#include "yerlesik.hpp"

#include "gomulu.hpp"

std::string kopruBetigiUret() { return std::string(kopruJs()); }
void sayfaIletisi(const std::string&, const std::string&, const std::string&,
                  const std::function<void()>&, const std::function<void()>&) {}
void sayfayaGonder(const nlohmann::json&) {}
bool disAdresMi(const std::string&, const std::string&) { return true; }
void seriHepsiniKapat() {}
