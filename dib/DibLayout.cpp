#include "dib/DibLayout.h"
