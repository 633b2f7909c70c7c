#pragma once
// The chemistry engine: tables, expression reading and weighing. Stateless;
// every function works on its arguments and the constant tables only.

#include "expression.h"
#include "formula.h"
#include "isotopes.h"
#include "prepare.h"
#include "tables.h"
