#include "pop3/errors.h"

#include <string>

namespace pop3 {

EListError::EListError(long long index)
    : net::EIdException("List index out of bounds (" + std::to_string(index) + ")")
{
}

}  // namespace pop3
