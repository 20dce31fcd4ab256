#pragma once

#include <QStringView>

// Sail numbers in the order people count them: runs of digits compare as numbers ("GER 9"
// before "GER 10", "2" before "10"), the rest as text without regard to case.
bool sailNumberLess(QStringView a, QStringView b);
