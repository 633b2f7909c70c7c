#include "reportview.h"
