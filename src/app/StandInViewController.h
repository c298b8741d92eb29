#pragma once

// The stand-in screen moved down to the shared screens so feature folders can open one too.
#include "ui/pages/StandInViewController.h"
