#include "captionprogressctrl.h"
