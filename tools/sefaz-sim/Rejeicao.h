#pragma once
#include <string>

namespace sefazsim {

// A rule the document breaks: the authority's rejection code and text.
struct Rejeicao {
    int cStat = 0;
    std::string xMotivo;
};

}  // namespace sefazsim
