#include "browsing/DefaultSites.h"

#include <array>

namespace {

// The built-in list a fresh installation starts with. Its shape is fixed:
// 5 lives on the host of 6, 16 reappears at 18 and 25, 21 is a page without
// a trailing slash, and 28 shares its host with the four pages 29 to 32.
constexpr std::array<const char*, 39> kDefaultSites = {
    "http://www.yahoo.com/",               // 1  portal
    "http://www.google.com/",              // 2  search
    "http://www.bing.com/",                // 3  search
    "http://www.msn.com/",                 // 4  portal
    "http://www.7-zip.org/",               // 5  software download
    "http://www.7-zip.org/download.html",  // 6
    "http://www.videolan.org/",            // 7  software download
    "http://www.mozilla.org/",             // 8  software maker
    "http://www.libreoffice.org/",         // 9  software download
    "http://www.gimp.org/",                // 10 software download
    "http://www.microsoft.com/",           // 11 software maker
    "http://www.dell.com/",                // 12 computer maker
    "http://www.hp.com/",                  // 13 computer maker
    "http://www.lenovo.com/",              // 14 computer maker
    "http://www.intel.com/",               // 15 computer maker
    "http://www.amazon.com/",              // 16 shopping
    "http://www.bbc.com/",                 // 17 news
    "http://www.amazon.com/",              // 18
    "http://www.reuters.com/",             // 19 news
    "http://www.bloomberg.com/",           // 20 finance
    "http://www.apple.com/mac",            // 21 computer maker
    "http://www.ebay.com/",                // 22 shopping
    "http://www.imdb.com/",                // 23 entertainment
    "http://www.wikipedia.org/",           // 24 portal
    "http://www.amazon.com/",              // 25
    "http://www.cnn.com/",                 // 26 news
    "http://www.nasdaq.com/",              // 27 finance
    "http://www.sqlite.org/",              // 28 software download
    "http://www.sqlite.org/download.html", // 29
    "http://www.sqlite.org/about.html",    // 30
    "http://www.sqlite.org/docs.html",     // 31
    "http://www.sqlite.org/news.html",     // 32
    "http://www.python.org/",              // 33 software download
    "http://www.ibm.com/",                 // 34 computer maker
    "http://www.asus.com/",                // 35 computer maker
    "http://www.etsy.com/",                // 36 shopping
    "http://www.spotify.com/",             // 37 entertainment
    "http://www.duckduckgo.com/",          // 38 search
    "http://www.ft.com/",                  // 39 finance
};

} // namespace

void SetDefaultSites(QStringList& list) {
    QStringList fresh;
    fresh.reserve(static_cast<qsizetype>(kDefaultSites.size()));
    for (const char* site : kDefaultSites)
        fresh.append(QString::fromLatin1(site));
    list = fresh;
}
