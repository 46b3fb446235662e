#!/usr/bin/env bash
# Sourced by the scripts that build or run in this tree, before they make
# anything. Run by root in a tree another user owns, they would leave files
# of root's in it (build/ and all it holds) that its owner can then neither
# rebuild nor remove, and the program built there would start as root in the
# owner's folders. So such a run stops at once and says what to do instead.
refuse_another_users_tree() { # refuse_another_users_tree TREE SCRIPT-NAME
  local tree="$1" script="$2" uid user
  [[ $(id -u) -eq 0 ]] || return 0
  uid="$(stat -c %u -- "$tree")"
  [[ $uid -eq 0 ]] && return 0
  user="$(getent passwd "$uid" | cut -d: -f1 || true)"
  if [[ -n $user ]]; then
    user="the user $user"
  else
    user="the user with id $uid"
  fi
  cat >&2 <<MESSAGE
scripts/$script: $tree belongs to $user, and root would leave files of its own
there that $user could neither rebuild nor remove. Nothing was done.
Run it as $user instead, without sudo:
    bash scripts/$script
To also run the test cases that only root can set up, without touching the
tree, in a copy of root's own that is removed afterwards:
    sudo bash scripts/test-as-root.sh
MESSAGE
  exit 1
}
