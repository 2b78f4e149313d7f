// The replies about people: the sharing users other than the registering account, and that
// account, the cloud owner. Neither ever shows a password or a hash: the password is a fixed mask.

#include <string>

#include "device/facts/system_facts.h"
#include "device/users/users.h"
#include "pvl/reply_creator.h"
#include "pvl/reply_elements.h"

using pvl::add_values;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

bool XMLReplyCreator::Users(XMLDocument& doc, XMLElement* element) {
    element->SetName("User_Collection");
    const std::string owner = HVS::get_quorvane_registration_owner();
    for (const auto& user : HVS::users::list_users()) {
        if (user.name == owner) continue;
        // Each user goes in front of those before: the cloud reads the list last user first.
        add_values(doc, pvl::insert_first_element(doc, element, "User"),
                   {
                       {"User_Id", user.id},
                       {"User_Name", user.name},
                       {"Group_Name", "quor-vane"},
                       {"Home_Directory", "![CDATA[/]]"},
                       {"Email_Address", user.email},
                       {"Password", "![CDATA[\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF]]"},
                   });
    }
    return true;
}

bool XMLReplyCreator::CloudOwner(XMLDocument& doc, XMLElement* element) {
    element->SetName("User");
    add_values(doc, element,
               {
                   {"User_Name", HVS::get_quorvane_registration_owner()},
                   {"Password", ""},
                   {"User_Id", "1"},
                   {"Email_Address", ""},
               });
    return true;
}
