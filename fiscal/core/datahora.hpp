#pragma once
// Local date-times of the document model. A date-time read from a document keeps the
// UTC offset it was written with, so a document loaded and written again keeps its instant;
// a date-time set by the program carries the offset of the issuer's legal time (or none,
// and is then written with the machine's offset).
#include <optional>
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

struct DataHora {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    std::optional<int> offsetMinutos;  // offset from UTC in minutes, when known

    // Empty: no date, or the zero date 1899-12-30.
    bool Vazia() const;
    static DataHora Agora();
    static DataHora De(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0);

    std::string FormatarData() const;          // YYYY-MM-DD
    std::string FormatarDataHora() const;      // YYYY-MM-DDThh:mm:ss
    std::string FormatarHora() const;          // hh:mm:ss
    std::string FormatarDataHoraTZ() const;    // YYYY-MM-DDThh:mm:ss-03:00
    // Offset used by FormatarDataHoraTZ ("-03:00").
    std::string FormatarOffset() const;

    // Seconds since the epoch: the offset when known, else the machine's offset.
    long long Instante() const;
    // The instant `utc` (seconds since the epoch) as seen at `offsetMinutos` from UTC.
    static DataHora DoInstante(long long utc, int offsetMinutos);
    // The same instant as seen at another offset from UTC.
    DataHora NoOffset(int offsetMinutos) const { return DoInstante(Instante(), offsetMinutos); }

    // Reads "YYYY-MM-DD", "YYYY-MM-DDThh:mm:ss" with an optional offset or "Z".
    static std::optional<DataHora> Ler(std::string_view texto);

    friend bool operator==(const DataHora&, const DataHora&) = default;
};

// The machine's offset from UTC (minutes) for a local date-time.
int OffsetLocalMinutos(const DataHora& d);

}  // namespace tkavlo::fiscal
