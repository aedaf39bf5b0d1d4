#include "model/Settings.h"

#include "model/ResolvedSettings.h"

namespace model {

// Every size rule stands in ResolvedSettings.cpp; the records only ask it.

int32_t DataSetting1D::ReadSize() const {
  return Resolve(*this).readSize;
}

int32_t DataSettingTEXT::ReadSize() const {
  return Resolve(*this).readSize;
}

int32_t DataSetting2D::ReadSize() const {
  return Resolve(*this).readSize;
}

int64_t DataSetting2D::ReadStartShift() const {
  return Resolve(*this).startShift;
}

}  // namespace model
