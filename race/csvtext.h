#pragma once

#include <QString>

// Text fields of the CSV files we write. Names come from the tracking server, so a field a
// spreadsheet would run as a formula (one beginning with =, +, -, @, a tab or a carriage
// return) gets a leading apostrophe.
QString formulaSafe(const QString& text);

// The text as formulaSafe gave it before: the guarding apostrophe taken off again.
QString withoutFormulaGuard(const QString& text);

// A formula-safe field, in double quotes (RFC 4180) where it holds a comma, a quote or a
// line break.
QString csvTextField(const QString& text);
