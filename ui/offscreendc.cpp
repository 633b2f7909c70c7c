#include "offscreendc.h"
