#pragma once
// GeradorXml: the field writer. Appends elements to a text buffer (no indentation, no
// declaration), checks each value against its kind, length and occurrence, and collects
// alerts in the configured format. Alerts never stop the generation.
// Elements and text are written in canonical form (C14N 1.0: empty elements as start and end
// tags, text escaped as the canonicaliser does), so a run of them can be digested as written;
// CData and Bruto are not, and are counted (EscritasNaoCanonicas).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/datahora.hpp"
#include "core/decimal.hpp"
#include "model/configuracoes.hpp"

namespace tkavlo::fiscal {

enum class Oc { Obrigatorio, Opcional, Nunca };

// Alert texts.
inline constexpr const char* kAlertaVazio = "Nenhum valor informado";
inline constexpr const char* kAlertaMenor = "Tamanho menor que o mínimo permitido";
inline constexpr const char* kAlertaMaior = "Tamanho maior que o máximo permitido";
inline constexpr const char* kAlertaInvalido = "Conteúdo inválido";
inline constexpr const char* kAlertaOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

class GeradorXml {
public:
    explicit GeradorXml(const ConfigGerador& cfg) : cfg_(cfg) {}

    void Reservar(std::size_t n) { xml_.reserve(n); }
    // Opens a group; `atributos` is written verbatim after the tag (already escaped, see
    // AcrescentarAtributoCanonico).
    void Abrir(std::string_view tag, std::string_view atributos = {});
    void Fechar();

    // Text (cleaned, escaped). `limpar` false keeps the text as is (trimmed, escaped).
    void Str(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
             std::string_view desc, bool limpar = true);
    // Digits only (CNPJ, CFOP, NCM, ...): alert "Conteúdo inválido" for other characters.
    void Esp(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
             std::string_view desc);
    // A CNPJ (14 characters, digits or capital letters but the two check digits; mask characters
    // dropped, letters in capitals): alert "Conteúdo inválido" for any other form.
    void Cnpj(std::string_view id, std::string_view tag, Oc oc, std::string_view valor, std::string_view desc);
    // An access key (44 characters, letters only in the issuer CNPJ's positions 7-18).
    void Chave(std::string_view id, std::string_view tag, Oc oc, std::string_view valor, std::string_view desc);
    // Integer without leading zeros. Optional: 0 is empty.
    void Int(std::string_view id, std::string_view tag, int min, int max, Oc oc, int64_t valor,
             std::string_view desc);
    // Fixed decimals (0..4). Optional: zero is empty. `max` counts the digits.
    void Dec(std::string_view id, std::string_view tag, int casas, int max, Oc oc, Decimal4 valor,
             std::string_view desc);
    // Double with up to 10 decimals (unit values).
    void Dbl(std::string_view id, std::string_view tag, int casas, int max, Oc oc, double valor,
             std::string_view desc);
    void Data(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor, std::string_view desc);
    void DataHoraTZ(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor, std::string_view desc);
    // Text inside <![CDATA[ ]]> (no cleaning, no escaping; "]]>" is split safely).
    void CData(std::string_view id, std::string_view tag, int min, int max, Oc oc, std::string_view valor,
               std::string_view desc);
    // Raw, already well-formed XML.
    void Bruto(std::string_view xml) {
        xml_ += xml;
        ++naoCanonicas_;
    }
    // How many writes so far were not in canonical form (CData, Bruto).
    std::size_t EscritasNaoCanonicas() const { return naoCanonicas_; }

    void Alerta(std::string_view id, std::string_view tag, std::string_view desc, std::string_view msg);
    // Alert when `quantidade` is above `maximo`.
    void VerificarOcorrencias(std::string_view id, std::string_view tag, std::string_view desc, std::size_t quantidade,
                              std::size_t maximo);

    std::string& Xml() { return xml_; }
    const std::vector<std::string>& Alertas() const { return alertas_; }

private:
    void Elemento(std::string_view tag, std::string_view valorEscapado);
    void Vazio(std::string_view tag);
    bool DataPresente(std::string_view id, std::string_view tag, Oc oc, const DataHora& valor, std::string_view desc);
    void VerificarTamanho(std::string_view id, std::string_view tag, int min, int max, std::string_view valor,
                          std::string_view desc);

    const ConfigGerador& cfg_;
    std::string xml_;
    std::vector<std::string> grupos_;
    std::vector<std::string> alertas_;
    std::size_t naoCanonicas_ = 0;
};

}  // namespace tkavlo::fiscal
