#pragma once
// The fixed words of the device services: the router tools' names and option words, nvram keys,
// access vocabulary and the facts for which the device offers no source. All are constants of the
// library, readable from any thread without a lock. Paths of fixed programs live in
// core/device_paths.h, not here.

#include <string>
#include <string_view>

#include "build_settings.h"

namespace HVS {

namespace users {

/// nvram key of the remote-user list: names joined by ",".
inline const std::string remote_users_string = "quorvane_remote_users";

}  // namespace users

namespace words {

// The user tool.
inline constexpr std::string_view user_tool = "nasctl_users";
inline constexpr std::string_view user_add = "-add";
inline constexpr std::string_view user_update = "-update";
inline constexpr std::string_view user_delete = "-delete";
inline constexpr std::string_view user_list = "-list";
inline constexpr std::string_view user_id_option = "-id";
inline constexpr std::string_view user_email_option = "-email";
inline constexpr std::string_view user_password_option = "-password";
/// User name of every e-mail invitation entry.
inline constexpr std::string_view email_invite = "*email_invite*";
/// Password of every invitation entry: a build setting of 25 lower-case letters and "_".
inline constexpr std::string_view invitation_password = qvagent::build::invitation_password;

// The share tool.
inline constexpr std::string_view share_tool = "nasctl_shares";
inline constexpr std::string_view share_list = "-list_shares";
inline constexpr std::string_view share_add = "-add_share";
inline constexpr std::string_view share_edit = "-edit_share";
inline constexpr std::string_view share_delete = "-delete_share";
inline constexpr std::string_view local_path_option = "-localPath=";
inline constexpr std::string_view share_name_option = "-shareName=";
inline constexpr std::string_view current_share_name_option = "-currentShareName=";
inline constexpr std::string_view cifs_option = "-cifs=";
inline constexpr std::string_view afp_option = "-afp=";
inline constexpr std::string_view http_option = "-http=";

// Access vocabulary of the share records.
inline constexpr std::string_view read_write = "ReadWrite";
inline constexpr std::string_view read_only = "ReadOnly";
inline constexpr std::string_view disabled = "Disabled";
inline constexpr std::string_view everyone = "everyone";
inline constexpr std::string_view anonymous = "anonymous";
inline constexpr std::string_view cifs = "cifs";
inline constexpr std::string_view afp = "afp";
inline constexpr std::string_view http = "http";

// nvram keys and the LAN interface.
inline constexpr std::string_view allow_origin_key = "quorvane_allow_origin";
inline constexpr std::string_view lan_interface = "br0";

// Facts for which the device offers no source.
inline constexpr std::string_view memory_amount = "256";
inline constexpr std::string_view cpu_number = "0";
inline constexpr std::string_view cpu_frequency = "1000";
inline constexpr std::string_view language = "en-en";
inline constexpr std::string_view firmware_name = "";
inline constexpr std::string_view fw_image_size = "";
inline constexpr std::string_view fw_image_description = "";

}  // namespace words

/// Address prefix of the firmware images: the maker's product-support pages.
inline const std::string fw_image_url_prefix =
    std::string("http://") + qvagent::build::firmware_host + "/product/";

}  // namespace HVS
