#pragma once
// The track view: header bar and manager, track rows, clip strips and time ruler.
#include "display/BarPanel.h"
#include "display/SizeablePanel.h"
#include "display/TrackClipPanel.h"
#include "display/TrackInfoPanel.h"
#include "display/TrackManagerPanel.h"
