/*
 * Keeps string pairs in a map, where setting an existing key overwrites its value.
 */
#include "widgets/DataNode.h"

void DataNode::setValueForKey(const std::string& value, const std::string& key) { userData[key] = value; }

std::string DataNode::getValueForKey(const std::string& key) { return userData[key]; }
