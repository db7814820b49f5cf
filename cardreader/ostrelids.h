/*
 * Holds the registration name and the GUIDs by which COM knows the control, its type library and
 * its two interfaces; clients bind to these values, so changing one breaks them.
 */
#pragma once

#include "platform/com/com.h"

namespace ostrel {

inline const QString kProgId = QStringLiteral("OstrelP.Ostrel");
inline const com::Guid CLSID_Ostrel { QStringLiteral("{A2559C77-6E41-4849-8B44-640341E4721D}") };
inline const com::Guid LIBID_OstrelP { QStringLiteral("{C1677E84-9191-474D-8BBE-B3B434D4B971}") };
// Default interface _Ostrel and default source interface __Ostrel.
inline const com::Guid IID__Ostrel { QStringLiteral("{E1695061-F376-4FEB-A99B-EBD80273FC4E}") };
inline const com::Guid DIID___Ostrel { QStringLiteral("{23F3172B-7FC9-4DCC-B477-5D902B185D3A}") };

} // namespace ostrel
