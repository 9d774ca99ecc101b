#pragma once

#include <map>
#include <string>

// String key/value pairs carried by buttons, lists and fields (e.g. a message-box option
// under "optionString").
class DataNode {
public:
    virtual ~DataNode() = default;

    void setValueForKey(const std::string& value, const std::string& key);
    // A missing key is added with the empty value, which is returned.
    std::string getValueForKey(const std::string& key);
    bool hasValueForKey(const std::string& key) const { return userData.count(key) != 0; }

protected:
    std::map<std::string, std::string> userData;
};
