#include "frame/Frame.h"
