#include "ControlTableRows.h"

#include "app/EndpointNames.h"
#include "main/ControlTable.h"

namespace mornvale::resources {

int EndpointMaskBit(const std::u16string& endpointName)
{
    const int type = EndpointTypeFromText(endpointName);
    return type > 0 ? EndpointMaskFromType(type) : 0;
}

bool ProfileMayName(const std::u16string& key, const std::u16string& pageWord, int bit)
{
    for (const ::ControlRow& row : ControlTable) {
        if (row.key == key && row.pageWord == pageWord && (row.endpointMask & bit) != 0)
            return true;
    }
    return false;
}

}  // namespace mornvale::resources
