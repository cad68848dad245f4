#!/usr/bin/env ruby
# frozen_string_literal: true

# The gem's command. RubyGems starts it through Ruby, which then hands the
# process to the executable; Brindlecast.executable avoids that cost. Giving
# the program name apart from the path means no shell ever reads the path.
require_relative "../lib/brindlecast"
exec([Brindlecast.executable, "brindlecast"], *ARGV)
