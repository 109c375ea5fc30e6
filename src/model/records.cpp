#include "model/records.h"

#include <type_traits>

namespace kelvra {

// The store allocates records zeroed and copies lines and attributes bytewise.
static_assert(std::is_trivially_copyable_v<TAttr>);
static_assert(std::is_trivially_copyable_v<TLine>);

}  // namespace kelvra
