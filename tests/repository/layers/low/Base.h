#pragma once
#include <vector>
#include "Missing.h"
