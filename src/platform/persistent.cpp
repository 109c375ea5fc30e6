/*
 * Assign hands this object to the source's AssignTo; the root AssignTo raises EConvertError naming
 * both classes.
 */
#include "platform/persistent.h"

#include "platform/exceptions.h"

namespace kelvra {

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

}  // namespace kelvra
