/*
 * Converts date-times between text, calendar fields and seconds since the epoch. The fields hold
 * local time, and the offset, when present, ties them to an instant; without one, formatting and
 * Instante ask the machine's time zone for the offset valid on that date. Reading and DoInstante
 * build the fields back, so a text with an offset keeps it through a read and a write.
 */
#include "core/datahora.hpp"

#include <cstdio>
#include <ctime>

namespace tkavlo::fiscal {

// Only the date counts: a time or an offset set on a zero date still leaves it empty.
bool DataHora::Vazia() const {
    return ano == 0 || (ano == 1899 && mes == 12 && dia == 30);
}

DataHora DataHora::Agora() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return De(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DataHora DataHora::De(int a, int m, int d, int h, int mi, int s) {
    DataHora r;
    r.ano = a; r.mes = m; r.dia = d; r.hora = h; r.minuto = mi; r.segundo = s;
    return r;
}

std::string DataHora::FormatarData() const {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", ano, mes, dia);
    return b;
}

std::string DataHora::FormatarHora() const {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", hora, minuto, segundo);
    return b;
}

std::string DataHora::FormatarDataHora() const { return FormatarData() + "T" + FormatarHora(); }

std::string DataHora::FormatarOffset() const {
    int off = offsetMinutos ? *offsetMinutos : OffsetLocalMinutos(*this);
    char b[16];
    // The sign is split off first so that hours and minutes divide as positive numbers: -210
    // becomes 210, then "-03:30".
    int a = off < 0 ? -off : off;
    std::snprintf(b, sizeof b, "%c%02d:%02d", off < 0 ? '-' : '+', a / 60, a % 60);
    return b;
}

std::string DataHora::FormatarDataHoraTZ() const { return FormatarDataHora() + FormatarOffset(); }

long long DataHora::Instante() const {
    std::tm tm{};
    tm.tm_year = ano - 1900;
    tm.tm_mon = mes - 1;
    tm.tm_mday = dia;
    tm.tm_hour = hora;
    tm.tm_min = minuto;
    tm.tm_sec = segundo;
    const int offset = offsetMinutos ? *offsetMinutos : OffsetLocalMinutos(*this);
    // timegm reads the local fields as if they were UTC, and subtracting the offset corrects that:
    // 12:00 at -180 minutes becomes 15:00 UTC.
    return static_cast<long long>(timegm(&tm)) - offset * 60LL;
}

DataHora DataHora::DoInstante(long long utc, int offsetMinutos) {
    // The inverse of Instante: shifting the instant first makes gmtime_r yield the local fields
    // without consulting the machine's zone.
    const std::time_t t = static_cast<std::time_t>(utc + offsetMinutos * 60LL);
    std::tm tm{};
    gmtime_r(&t, &tm);
    DataHora d = De(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    d.offsetMinutos = offsetMinutos;
    return d;
}

int OffsetLocalMinutos(const DataHora& d) {
    std::tm tm{};
    // Missing date parts fall back to 2000-01-01 so that mktime gets a valid calendar date.
    tm.tm_year = (d.ano ? d.ano : 2000) - 1900;
    tm.tm_mon = (d.mes ? d.mes : 1) - 1;
    tm.tm_mday = d.dia ? d.dia : 1;
    tm.tm_hour = d.hora;
    tm.tm_min = d.minuto;
    tm.tm_sec = d.segundo;
    // A negative value lets mktime decide whether summer time applies on that date.
    tm.tm_isdst = -1;
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) return 0;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

namespace {
// Reads exactly n digits; out is left alone on failure, and the bounds test lets callers pass
// positions beyond the end.
bool Num(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}
}  // namespace

std::optional<DataHora> DataHora::Ler(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\n' || t.front() == '\r' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r' || t.back() == '\t')) t.remove_suffix(1);
    DataHora d;
    // The length test must stay ahead of t[4] and t[7], as Num has only proved the first four
    // characters exist.
    if (!Num(t, 0, 4, d.ano) || t.size() < 10 || t[4] != '-' || !Num(t, 5, 2, d.mes) || t[7] != '-' ||
        !Num(t, 8, 2, d.dia))
        return std::nullopt;
    if (d.mes < 1 || d.mes > 12 || d.dia < 1 || d.dia > 31) return std::nullopt;
    if (t.size() == 10) return d;
    if (t[10] != 'T' && t[10] != ' ') return std::nullopt;
    if (!Num(t, 11, 2, d.hora) || t.size() < 19 || t[13] != ':' || !Num(t, 14, 2, d.minuto) || t[16] != ':' ||
        !Num(t, 17, 2, d.segundo))
        return std::nullopt;
    // Second 60 is accepted for leap seconds.
    if (d.hora > 23 || d.minuto > 59 || d.segundo > 60) return std::nullopt;
    std::string_view r = t.substr(19);
    if (!r.empty() && r[0] == '.') {  // fractions of a second are dropped
        std::size_t i = 1;
        while (i < r.size() && r[i] >= '0' && r[i] <= '9') ++i;
        r = r.substr(i);
    }
    if (r.empty()) return d;
    if (r == "Z") { d.offsetMinutos = 0; return d; }
    int oh = 0, om = 0;
    if (r.size() != 6 || (r[0] != '+' && r[0] != '-') || !Num(r, 1, 2, oh) || r[3] != ':' || !Num(r, 4, 2, om))
        return std::nullopt;
    // The sign covers the minutes as well: "-03:30" gives -(3 * 60 + 30) = -210.
    d.offsetMinutos = (r[0] == '-' ? -1 : 1) * (oh * 60 + om);
    return d;
}

}  // namespace tkavlo::fiscal
