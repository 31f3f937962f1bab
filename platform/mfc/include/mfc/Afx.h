// The whole class library in one include.
#pragma once

#include "mfc/Dc.h"
#include "mfc/Dialog.h"
#include "mfc/DialogTemplate.h"
#include "mfc/Exception.h"
#include "mfc/FileFind.h"
#include "mfc/GdiObject.h"
#include "mfc/Geometry.h"
#include "mfc/MessageMap.h"
#include "mfc/Object.h"
#include "mfc/PtrArray.h"
#include "mfc/Resource.h"
#include "mfc/String.h"
#include "mfc/WinApp.h"
#include "mfc/Wnd.h"
