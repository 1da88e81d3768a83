#pragma once
#include <QSqlDatabase>
#include <QStringList>

namespace tkavlo {

// Demo companies, users, products, customers, representatives, payment forms and
// tax tables, inserted only into a database that has no company yet.
// Returns one line per group inserted (empty when the database already had data).
QStringList loadDemoData(QSqlDatabase db);

// Codes and names the demo and its tests rely on.
namespace demo {
inline constexpr int kEmpresaSimples = 1;  // Simples Nacional, RS, TIPO_CUPOM 1
inline constexpr int kEmpresaNormal = 2;   // regime normal, SP
inline constexpr const char *kCnpjEmpresaSimples = "12345678000195";
inline constexpr const char *kCnpjEmpresaNormal = "98765432000198";
} // namespace demo

} // namespace tkavlo
