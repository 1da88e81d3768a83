/*
 * Writes XML fields by appending to one string and gathers alerts in a separate list. The typed
 * writers first decide by occurrence whether the field appears, then turn the value into text,
 * check it, and write it even if the check raised an alert. The names of the open groups form a
 * stack that supplies both the end tags and the path shown in alerts, so each Abrir must be
 * matched by a Fechar in nesting order.
 */
#include "xml/gerador.hpp"

#include "core/documento.hpp"
#include "core/texto.hpp"
#include "key/chave.hpp"
#include "xml/limpeza.hpp"

namespace tkavlo::fiscal {

namespace {
// Replaces from left to right and resumes after the inserted text. CData depends on this: its
// replacement contains the searched text again and would otherwise be replaced without end. The
// searched text must not be empty.
void Substituir(std::string& s, std::string_view de, std::string_view para) {
    for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
        s.replace(p, de.size(), para);
}

// Groups left out of the path in alerts: the outer wrappers and the two observation groups.
bool ForaDoNivel(std::string_view tag) {
    return tag == "nfeProc" || tag == "NFe" || tag == "infNFe" || tag == "obsCont" || tag == "obsFisco";
}
}  // namespace

void GeradorXml::Abrir(std::string_view tag, std::string_view atributos) {
    xml_ += '<';
    xml_ += tag;
    if (!atributos.empty()) {
        xml_ += ' ';
        xml_ += atributos;
    }
    xml_ += '>';
    grupos_.emplace_back(tag);
}

void GeradorXml::Fechar() {
    // A surplus call writes nothing, as there is no name left for the end tag.
    if (grupos_.empty()) return;
    xml_ += "</";
    xml_ += grupos_.back();
    xml_ += '>';
    grupos_.pop_back();
}

// Writes v without escaping. The callers pass formatted numbers, dates or a finished CDATA
// section; free text goes through Str instead.
void GeradorXml::Elemento(std::string_view tag, std::string_view v) {
    xml_ += '<';
    xml_ += tag;
    xml_ += '>';
    xml_ += v;
    xml_ += "</";
    xml_ += tag;
    xml_ += '>';
}

void GeradorXml::Vazio(std::string_view tag) {
    xml_ += '<';
    xml_ += tag;
    xml_ += "></";
    xml_ += tag;
    xml_ += '>';
}

void GeradorXml::Alerta(std::string_view id, std::string_view tag, std::string_view desc, std::string_view msg) {
    // With infNFe, det and prod open, the path holds det and prod, each in angle brackets, from
    // the outside in.
    std::string nivel;
    for (const auto& g : grupos_)
        if (!ForaDoNivel(g)) nivel += "<" + g + ">";
    std::string a = cfg_.formatoAlerta;
    Substituir(a, "%TAGNIVEL%", nivel);
    Substituir(a, "%ID%", id);
    Substituir(a, "%TAG%", tag);
    Substituir(a, "%DESCRICAO%", desc);
    // The message is put in last because it can carry the field's own value; a placeholder name
    // inside that value is then left as it stands.
    Substituir(a, "%MSG%", msg);
    alertas_.push_back(std::move(a));
}

void GeradorXml::VerificarOcorrencias(std::string_view id, std::string_view tag, std::string_view desc,
                                      std::size_t quantidade, std::size_t maximo) {
    if (quantidade > maximo) Alerta(id, tag, desc, kAlertaOcorrencias + std::to_string(maximo));
}

void GeradorXml::VerificarTamanho(std::string_view id, std::string_view tag, int min, int max, std::string_view v,
                                  std::string_view desc) {
    // The length is taken before escaping, so an ampersand counts as one character. A bound of 0
    // switches that side of the check off.
    std::size_t n = TamanhoUtf8(v);
    if (min > 0 && n < static_cast<std::size_t>(min))
        Alerta(id, tag, desc, std::string(kAlertaMenor) + " [" + std::string(v) + "]");
    else if (max > 0 && n > static_cast<std::size_t>(max))
        Alerta(id, tag, desc, std::string(kAlertaMaior) + " [" + std::string(v) + "]");
}

void GeradorXml::Str(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
                     std::string_view desc, bool limpar) {
    if (oc == Oc::Nunca) return;
    std::string v = limpar ? LimparTexto(valor, cfg_.retirarAcentos, cfg_.retirarEspacos)
                           : LimparTexto(valor, false, false);
    // Done before the empty test, so a value of blanks alone counts as empty in this mode too.
    if (!limpar) v = Trim(v);
    if (v.empty()) {
        if (oc == Oc::Opcional) return;
        Vazio(tag);
        // A mandatory field with min 0 may be empty: the element is written and no alert is
        // raised.
        if (min > 0) Alerta(id, tag, desc, kAlertaVazio);
        return;
    }
    VerificarTamanho(id, tag, min, max, v, desc);
    xml_ += '<';
    xml_ += tag;
    xml_ += '>';
    AcrescentarTextoCanonico(xml_, v);
    xml_ += "</";
    xml_ += tag;
    xml_ += '>';
}

void GeradorXml::Esp(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
                     std::string_view desc) {
    // Str makes the same test, but by then the alert below would already be in the list for a
    // field that is not written.
    if (oc == Oc::Nunca) return;
    std::string v = Trim(valor);
    // The value still goes on to Str, which may add a second alert: "12A" with min 14 is reported
    // as invalid and as too short.
    if (!v.empty() && !SoNumeros(v)) Alerta(id, tag, desc, std::string(kAlertaInvalido) + " [" + v + "]");
    Str(id, tag, min, max, oc, v, desc);
}

void GeradorXml::Cnpj(std::string_view id, std::string_view tag, Oc oc, std::string_view valor,
                      std::string_view desc) {
    if (oc == Oc::Nunca) return;
    const std::string v = NormalizarCNPJ(valor);
    // The size is compared first because substr throws when its start lies past the end of a
    // shorter value.
    const bool forma = v.size() == 14 && SoNumeros(std::string_view(v).substr(12));
    if (!v.empty() && !forma) Alerta(id, tag, desc, std::string(kAlertaInvalido) + " [" + v + "]");
    Str(id, tag, 14, 14, oc, v, desc);
}

void GeradorXml::Chave(std::string_view id, std::string_view tag, Oc oc, std::string_view valor,
                       std::string_view desc) {
    if (oc == Oc::Nunca) return;
    const std::string v = ChaveDe(valor);
    // An empty key is not reported here; Str decides by occurrence whether to leave it out or
    // raise the alert for an empty field.
    if (!v.empty() && !FormatoChave(v)) Alerta(id, tag, desc, std::string(kAlertaInvalido) + " [" + v + "]");
    Str(id, tag, 44, 44, oc, v, desc);
}

void GeradorXml::Int(std::string_view id, std::string_view tag, int min, int max, Oc oc, int64_t valor,
                     std::string_view desc) {
    if (oc == Oc::Nunca || (oc == Oc::Opcional && valor == 0)) return;
    std::string v = std::to_string(valor);
    // The minus sign counts towards the length here, so -5 measures 2, unlike in Dec and Dbl.
    VerificarTamanho(id, tag, min, max, v, desc);
    Elemento(tag, v);
}

void GeradorXml::Dec(std::string_view id, std::string_view tag, int casas, int max, Oc oc, Decimal4 valor,
                     std::string_view desc) {
    if (oc == Oc::Nunca || (oc == Oc::Opcional && valor.Zero())) return;
    std::string v = valor.Formatar(casas);
    std::size_t n = v.size() - (v[0] == '-' ? 1 : 0);
    // The sign is not counted and the decimal point gets one extra place. With max 5 and 2
    // decimals the limit is 6: "123.45" passes and "1234.56" raises the alert.
    if (max > 0 && n > static_cast<std::size_t>(max) + (casas > 0 ? 1 : 0))
        Alerta(id, tag, desc, std::string(kAlertaMaior) + " [" + v + "]");
    Elemento(tag, v);
}

void GeradorXml::Dbl(std::string_view id, std::string_view tag, int casas, int max, Oc oc, double valor,
                     std::string_view desc) {
    // Only an exact zero counts as empty; a tiny value that rounds to zero at the given decimals
    // is still written when optional.
    if (oc == Oc::Nunca || (oc == Oc::Opcional && valor == 0)) return;
    std::string v = FormatarDouble(valor, casas);
    std::size_t n = v.size() - (v[0] == '-' ? 1 : 0);
    if (max > 0 && n > static_cast<std::size_t>(max) + (casas > 0 ? 1 : 0))
        Alerta(id, tag, desc, std::string(kAlertaMaior) + " [" + v + "]");
    Elemento(tag, v);
}

// A date field: an empty value is left out when optional, else written empty with an alert.
bool GeradorXml::DataPresente(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor,
                              std::string_view desc) {
    if (oc == Oc::Nunca) return false;
    if (!valor.Vazia()) return true;
    if (oc != Oc::Opcional) {
        Vazio(tag);
        Alerta(id, tag, desc, kAlertaVazio);
    }
    // False tells the caller that nothing is left to write, either because the field is left out
    // or because the empty element is already there.
    return false;
}

void GeradorXml::Data(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor,
                      std::string_view desc) {
    if (DataPresente(id, tag, oc, valor, desc)) Elemento(tag, valor.FormatarData());
}

void GeradorXml::DataHoraTZ(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor,
                            std::string_view desc) {
    if (DataPresente(id, tag, oc, valor, desc)) Elemento(tag, valor.FormatarDataHoraTZ());
}

void GeradorXml::CData(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
                       std::string_view desc) {
    if (oc == Oc::Nunca) return;
    std::string v = Trim(valor);
    if (v.empty()) {
        if (oc == Oc::Opcional) return;
        Vazio(tag);
        if (min > 0) Alerta(id, tag, desc, kAlertaVazio);
        return;
    }
    VerificarTamanho(id, tag, min, max, v, desc);
    // The closing mark is split over two sections, its brackets ending the first and its angle
    // bracket opening the next, so a reader joins them back into the original text. The length was
    // checked before this, so the added characters do not count.
    Substituir(v, "]]>", "]]]]><![CDATA[>");
    Elemento(tag, "<![CDATA[" + v + "]]>");
    // Reached only when a section was written; the empty element above is in canonical form and is
    // not counted.
    ++naoCanonicas_;
}

}  // namespace tkavlo::fiscal
